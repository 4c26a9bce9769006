// Text forms of numbers: two-decimal formatting, reading, amounts, whole numbers, cents, trimming.
#include "common/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "number_vectors.h"

namespace orv {
namespace {

Real6 R(double v) { return Real6::FromDouble(v); }
Real6 FromHex(const std::string& hex) { return Real6::FromBytes(testing::ParseHex(hex).data()); }

TEST(RealToText, MatchesVectors) {
  const auto rows = testing::VectorRows("RealToText");
  ASSERT_GT(rows.size(), 50U);
  for (const auto& row : rows) {
    EXPECT_EQ(RealToText(FromHex(row.input)), row.result) << "line " << row.line;
  }
}

TEST(RealToText, TwoDecimalsWithoutZeroDecimals) {
  struct Case {
    double in;
    const char* out;
    const char* long_out;
  } cases[] = {
      {0, "0", "0"},
      {0.5, "0.50", "0.50"},
      {-12.3, "-12.30", "-12.30"},
      {999999999.99, "999999999.99", "999999999.99"},
      {1234.5, "1234.50", "1234.50"},
      {1234, "1234", "1234"},
      {-5, "-5", "-5"},
      {0.004, "0", "0"},
      {-0.004, "-0", "-0"},     // fixed-point formatting keeps the sign of a negative value
      {0.125, "0.13", "0.13"},  // exact halves of a cent round away from zero
      {-0.375, "-0.38", "-0.38"},
      {2.5 / 1024, "0", "0"},  // 0.00244140625
      {1234567890.125, "1234567890.1", "1234567890.13"},
      {-123456789.5, "-123456789.5", "-123456789.50"},
      {-1000000000, "-1000000000.", "-1000000000"},
      {1e12, "100000000000", "1000000000000"},
      {1e15, "100000000000", "1000000000000000"},
      {std::ldexp(1.0, 60), "115292150460", "1152921504606846976"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RealToText(R(c.in)), c.out) << c.in;
    EXPECT_EQ(RealToTextLong(R(c.in)), c.long_out) << c.in;
  }
  // The largest Real6 written out in full.
  EXPECT_EQ(RealToTextLong(MaxReal6()), "170141183460314489226776631181521715200");
}

// The two decimals are those of the exact value: the same as the C library's fixed-point
// formatting, except that exact half cents round away from zero.
TEST(RealToText, AgreesWithExactFixedPointFormatting) {
  std::mt19937_64 gen(42);
  for (int i = 0; i < 50000; ++i) {
    Real6 x;
    for (auto& b : x.bytes) b = static_cast<std::uint8_t>(gen());
    x.bytes[0] = static_cast<std::uint8_t>(110 + gen() % 146);  // from about 1e-6 to the largest
    char text[160];
    std::snprintf(text, sizeof text, "%.60f", x.ToDouble());  // exact
    const std::string beyond = std::strchr(text, '.') + 3;    // digits after the second decimal
    if (beyond[0] == '5' && beyond.find_first_not_of('0', 1) == std::string::npos) continue;
    std::snprintf(text, sizeof text, "%.2f", x.ToDouble());
    std::string expected = text;
    if (expected.ends_with(".00")) expected.resize(expected.size() - 3);
    ASSERT_EQ(RealToTextLong(x), expected) << HexBytes(x);
  }
}

TEST(RealToText, LongFormReadsBack) {
  // Whole numbers are written with all their digits.
  for (double v : {1e15, -1e20, 2.5e37, 1.7e38}) {
    EXPECT_EQ(TextToRealLong(RealToTextLong(R(v))), R(v)) << v;
  }
  // Other values are read back as their two-decimal rounding, which then stays.
  for (double v : {1e-30, 0.01, 123.456, -98765.4321}) {
    const std::string text = RealToTextLong(R(v));
    EXPECT_EQ(RealToTextLong(TextToRealLong(text)), text) << v;
  }
}

TEST(TextToReal, ReadsTheFirstWordOfTwelveCharacters) {
  struct Case {
    const char* in;
    double out;
  } cases[] = {
      {"  12.5 kg", 12.5},
      {"12,5", 0},
      {"", 0},
      {"    ", 0},
      {"-3.5e2", -350},
      {"+7", 7},
      {"12.", 12},
      {".5", 0},
      {"e5", 0},
      {"1e", 0},
      {"1e+", 0},
      {"--1", 0},
      {"inf", 0},
      {"nan", 0},
      {"0x10", 0},
      {"1.2.3", 0},
      {"007", 7},
      {"1E2", 100},
      {"12345678901234", 123456789012},
      {"        1234", 1234},  // the twelfth character is the last one looked at
      {"         12345", 123},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToReal(c.in).ToDouble(), R(c.out).ToDouble()) << c.in;
}

TEST(TextToReal, GivesTheNearestReal6EvenHalfwayBetweenTwo) {
  const double ulp = std::ldexp(1.0, -39);
  struct Case {
    const char* in;
    double out;
  } cases[] = {
      // 1 + ulp/2 exactly: a tie, to the even mantissa.
      {"1.0000000000009094947017729282379150390625", 1},
      // Just above it, though the nearest double is the tie itself.
      {"1.00000000000090949470177292823791503906250000001", 1 + ulp},
      {"-1.00000000000090949470177292823791503906250000001", -(1 + ulp)},
      // 1 + 3 ulp/2: a tie, up to the even mantissa; just below it, down.
      {"1.0000000000027284841053187847137451171875", 1 + 2 * ulp},
      {"1.00000000000272848410531878471374511718749999999", 1 + ulp},
      {"1e39", MaxReal6().ToDouble()},
      {"-1e400", -MaxReal6().ToDouble()},
      {"1e-400", 0},
      {"1e-40", 0},
      {"0.000000000000000000001e60", 1e39},  // clamped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextToRealLong(c.in).ToDouble(), R(c.out).ToDouble()) << c.in;
  }
}

TEST(TextToRealLong, TrimsControlCharactersAndNeedsTheWholeRest) {
  EXPECT_EQ(TextToRealLong(" \t12.5\r\n").ToDouble(), 12.5);
  EXPECT_EQ(TextToRealLong("12.5 kg").ToDouble(), 0);
  EXPECT_EQ(TextToRealLong("   1234567.25 ").ToDouble(), 1234567.25);
}

TEST(TextToAmount, RoundsToTwoDecimals) {
  EXPECT_EQ(TextToAmount("3.14159"), TextToReal("3.14"));
  EXPECT_EQ(TextToAmount("0.125"), TextToReal("0.13"));
  EXPECT_EQ(TextToAmount("-0.004"), Real6{});
  EXPECT_EQ(TextToAmount("x"), Real6{});
}

TEST(TextToWhole, RoundsHalfAwayFromZeroAndKeepsTheLow16Bits) {
  struct Case {
    const char* in;
    int out;
    bool fits;
  } cases[] = {
      {"2.5", 3, true},
      {"-2.5", -3, true},
      {"2.49", 2, true},
      {"2.499", 3, true},  // 2.50 as an amount
      {"20", 20, true},
      {"", 0, true},
      {"abc", 0, true},
      {"32767", 32767, true},
      {"40000", 40000 - 65536, true},
      {"70000", 70000 - 65536, true},
      {"2147483647", -1, true},
      {"-2147483648", 0, true},
      {"2147483648", 0, false},  // does not fit in 32 bits: not a valid whole number
      {"-2147483649", 0, false},
      {"1e10", 0, false},
  };
  for (const Case& c : cases) {
    bool fits = !c.fits;
    EXPECT_EQ(TextToWhole(c.in, &fits), c.out) << c.in;
    EXPECT_EQ(fits, c.fits) << c.in;
  }
  EXPECT_EQ(TextToWhole("7"), 7);
}

TEST(ToCents, MatchesVectors) {
  const auto rows = testing::VectorRows("ToCents");
  ASSERT_GT(rows.size(), 50U);
  for (const auto& row : rows) {
    EXPECT_EQ(HexBytes(ToCents(FromHex(row.input))), row.result) << "line " << row.line;
  }
}

TEST(ToCents, ScalesBy100AndRoundsToTwoDecimals) {
  EXPECT_EQ(ToCents(R(12.34)), R(1234));
  EXPECT_EQ(ToCents(R(0.005)), R(0.5));
  const Real6 big = R(-1e20);  // whole numbers are written with all their digits
  EXPECT_EQ(ToCents(big), big * R(100));
  EXPECT_EQ(CentsToAmount(R(1234)), TextToReal("12.34"));
  EXPECT_EQ(CentsToAmount(R(5)), TextToReal("0.05"));
  EXPECT_EQ(CentsToAmount(R(0.4)), Real6{});
  EXPECT_EQ(CentsToAmount(R(-12345678901)), TextToRealLong("-123456789.01"));
}

// The scaling steps are defined through the long text form: the product or quotient is
// written with two decimals and read back. Whatever route the code takes, the result
// must be that one, for values of every size.
TEST(ToCents, SameAsWritingAndReadingTheTextForValuesOfEverySize) {
  std::mt19937_64 gen(7);
  const Real6 hundred = R(100);
  for (int i = 0; i < 200000; ++i) {
    Real6 x;
    for (auto& b : x.bytes) b = static_cast<std::uint8_t>(gen());
    x.bytes[0] = static_cast<std::uint8_t>(100 + gen() % 120);  // from about 1e-9 to 1e27
    if (i % 4 == 0) x = TextToRealLong(std::to_string(static_cast<std::int64_t>(gen() % 2000000) - 1000000) + "." +
                                       std::to_string(gen() % 1000));  // amounts near whole cents
    ASSERT_EQ(ToCents(x), TextToRealLong(RealToTextLong(x * hundred))) << HexBytes(x);
    ASSERT_EQ(CentsToAmount(x), TextToRealLong(RealToTextLong(x / hundred))) << HexBytes(x);
    const std::string t = RealToText(x);
    ASSERT_EQ(TextToAmount(t), TextToReal(RealToText(TextToReal(t)))) << t;
  }
}

TEST(TrimRight, RemovesTrailingBlanksOfTheFirst79Characters) {
  EXPECT_EQ(TrimRight("ABC   "), "ABC");
  EXPECT_EQ(TrimRight("   "), "");
  EXPECT_EQ(TrimRight("  A B \t "), "  A B \t");
  EXPECT_EQ(TrimRight(""), "");
  const std::string long_text = std::string(70, 'x') + std::string(9, ' ') + "yz";
  EXPECT_EQ(TrimRight(long_text), std::string(70, 'x'));
}

}  // namespace
}  // namespace orv
