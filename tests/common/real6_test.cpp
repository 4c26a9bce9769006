// Real6 representation and arithmetic, and the packed-decimal conversion BcdToReal.
#include "common/real6.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "common/bcd.h"
#include "number_vectors.h"

namespace orv {
namespace {

using u128 = unsigned __int128;

int BitLength(u128 v) {
  int n = 0;
  for (; v != 0; v >>= 1) ++n;
  return n;
}

// The Real6 nearest to num / den (ties to even), worked out in integers alone. den below 2^87.
Real6 Nearest(u128 num, u128 den, bool negative = false) {
  if (num == 0) return Real6{};
  int s = 40 - (BitLength(num) - BitLength(den));  // num * 2^s / den lies in [2^39, 2^41)
  u128 q = 0;
  u128 r = 0;
  u128 d = 0;
  for (;;) {
    const u128 n = s >= 0 ? num << s : num;
    d = s >= 0 ? den : den << -s;
    q = n / d;
    r = n % d;
    if (q < (u128{1} << 40)) break;
    --s;
  }
  if (2 * r > d || (2 * r == d && (q & 1) != 0)) ++q;
  if (q == (u128{1} << 40)) {
    q >>= 1;
    --s;
  }
  const int biased = 168 - s;  // num / den ~ (q / 2^39) x 2^(39 - s)
  EXPECT_TRUE(biased >= 1 && biased <= 255) << "out of range";
  Real6 out;
  out.bytes[0] = static_cast<std::uint8_t>(biased);
  auto m = static_cast<std::uint64_t>(q - (u128{1} << 39));
  for (int i = 1; i <= 5; ++i, m >>= 8) out.bytes[i] = static_cast<std::uint8_t>(m & 0xFF);
  if (negative) out.bytes[5] |= 0x80;
  return out;
}

u128 Pow10(int n) {
  u128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

Real6 FromHex(const std::string& hex) { return Real6::FromBytes(testing::ParseHex(hex).data()); }

TEST(Real6, BytesAndValue) {
  const Real6 r = FromHex("8B 1F 85 EB 51 1A");  // 1234.56
  EXPECT_EQ(HexBytes(r), "8B 1F 85 EB 51 1A");
  EXPECT_NEAR(r.ToDouble(), 1234.56, 1e-9);
  EXPECT_EQ(Real6::FromDouble(r.ToDouble()), r);
  std::uint8_t out[6] = {};
  r.ToBytes(out);
  EXPECT_EQ(Real6::FromBytes(out), r);
  EXPECT_EQ(HexBytes(Real6::FromDouble(-0.5)), "80 00 00 00 00 80");
  EXPECT_EQ(Real6::FromDouble(-0.0), Real6{});
  EXPECT_TRUE(Real6{}.IsZero());
  EXPECT_EQ(Real6{}.ToDouble(), 0.0);
}

TEST(Real6, FromDoubleRoundsToNearestEvenAndClamps) {
  const double ulp = std::ldexp(1.0, -39);  // of values in [1, 2)
  struct Case {
    double in;
    double out;
  } cases[] = {
      {1 + ulp / 2, 1},                  // tie, down to the even mantissa
      {1 + 3 * ulp / 2, 1 + 2 * ulp},    // tie, up to the even mantissa
      {1 + ulp / 2 + ulp / 8, 1 + ulp},  // above the tie
      {-(1 + 3 * ulp / 2), -(1 + 2 * ulp)},
      {2 - 3 * ulp / 4, 2 - ulp},
      {2 - ulp / 2, 2},                                // carries into the exponent
      {std::ldexp(1.0, -128), std::ldexp(1.0, -128)},  // smallest
      {std::ldexp(1.0, -129), 0},
      {1e-40, 0},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Real6::FromDouble(c.in).ToDouble(), c.out) << c.in;

  const Real6 largest = MaxReal6();
  EXPECT_EQ(largest.ToDouble(), std::ldexp(2 - ulp, 126));
  EXPECT_EQ(Real6::FromDouble(1e39), largest);
  EXPECT_EQ(Real6::FromDouble(HUGE_VAL), largest);
  EXPECT_EQ(Real6::FromDouble(-1e39), -largest);
  EXPECT_EQ(HexBytes(largest), "FF FF FF FF FF 7F");
}

TEST(Real6, ComparesAndNegates) {
  const Real6 a = Real6::FromDouble(-2.5);
  const Real6 b = Real6::FromDouble(1.25);
  EXPECT_TRUE(a < b && b > a && a <= a && b >= a);
  EXPECT_FALSE(b < a || a > b);
  EXPECT_EQ((-a).ToDouble(), 2.5);
  EXPECT_EQ(-Real6{}, Real6{});
  EXPECT_EQ((b - b), Real6{});
  EXPECT_EQ((Real6::FromDouble(7) / Real6{}), MaxReal6());
  EXPECT_EQ((Real6{} / Real6{}), Real6{});
}

// Every operation is rounded once, from its exact result: random operands against exact integer
// arithmetic. A result rounded first to a double and then to a Real6 is wrong for about one
// operand pair in 8,000 (the double lands exactly halfway between two Real6 values).
TEST(Real6, ArithmeticIsRoundedOnceFromTheExactResult) {
  std::mt19937_64 gen(20240611);
  std::uniform_int_distribution<std::uint64_t> mantissa(std::uint64_t{1} << 39,
                                                        (std::uint64_t{1} << 40) - 1);
  auto value = [](std::uint64_t m, int exp2) { return std::ldexp(static_cast<double>(m), exp2); };
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t ma = mantissa(gen);
    const std::uint64_t mb = mantissa(gen);
    const bool na = (gen() & 1) != 0;
    const bool nb = (gen() & 1) != 0;
    const int shift = static_cast<int>(gen() % 46);
    const Real6 a = Real6::FromDouble(na ? -value(ma, -39) : value(ma, -39));  // in [1, 2)
    const Real6 b = Real6::FromDouble(nb ? -value(mb, -39) : value(mb, -39));
    const Real6 small = Real6::FromDouble(nb ? -value(mb, -39 - shift) : value(mb, -39 - shift));
    ASSERT_EQ(a * b, Nearest(u128{ma} * mb, u128{1} << 78, na != nb))
        << HexBytes(a) << " * " << HexBytes(b);
    ASSERT_EQ(a / b, Nearest(ma, mb, na != nb)) << HexBytes(a) << " / " << HexBytes(b);
    // a + small: (ma * 2^shift +- mb) / 2^(39 + shift)
    const u128 big = u128{ma} << shift;
    const u128 den = u128{1} << (39 + shift);
    const Real6 sum = a + small;
    if (na == nb) {
      ASSERT_EQ(sum, Nearest(big + mb, den, na)) << HexBytes(a) << " + " << HexBytes(small);
    } else if (big >= mb) {
      ASSERT_EQ(sum, Nearest(big - mb, den, na)) << HexBytes(a) << " + " << HexBytes(small);
    } else {
      ASSERT_EQ(sum, Nearest(mb - big, den, nb)) << HexBytes(a) << " + " << HexBytes(small);
    }
  }
}

TEST(BcdToReal, MatchesVectors) {
  const auto rows = testing::VectorRows("BcdToReal");
  ASSERT_GT(rows.size(), 100U);
  for (const auto& row : rows) {
    const auto bcd = testing::ParseHex(row.input);
    ASSERT_EQ(bcd.size(), 10U) << "line " << row.line;
    EXPECT_EQ(HexBytes(BcdToReal(bcd.data())), row.result)
        << "line " << row.line << ": " << row.input;
  }
}

TEST(BcdToReal, EdgeCases) {
  using Bytes = std::array<std::uint8_t, 10>;
  const Real6 ten_to_38 = Nearest(Pow10(38), 1);
  struct Case {
    Bytes bcd;
    Real6 expected;
    const char* what;
  } cases[] = {
      {{}, Real6{}, "ten zero bytes"},
      {{0x00, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12}, Real6{}, "byte 0 of 0 with digits"},
      {{0x80}, Real6{}, "negative sign, no digits"},
      {{0x41}, Real6{}, "exponent, no digits"},
      {{0x66, 0x99, 0, 0, 0, 0, 0, 0, 0, 0x12}, ten_to_38, "E = 102"},
      {{0xE6, 0x99}, -ten_to_38, "E = 102, negative"},
      {{0xFF}, -ten_to_38, "E = 127, negative, no digits"},
      {{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F}, Nearest(25, 10), "nibble above 9 taken as it is"},
      {{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0xA0}, Nearest(10, 1), "high nibble 10"},
      {{0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}, Real6{}, "below the smallest Real6"},
      {{0x3E, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}, Nearest(1, 100), "0.01"},
  };
  for (const Case& c : cases) EXPECT_EQ(BcdToReal(c.bcd.data()), c.expected) << c.what;

  // E = 96, byte 9 = 12: 12 x 10^31.
  const Bytes big = {0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0x12};
  EXPECT_EQ(BcdToReal(big.data()), Nearest(12 * Pow10(31), 1));
  EXPECT_EQ(BcdToReal(big.data()), Real6::FromDouble(12) * PowerOfTen(31));
}

// Scale factors beyond 10^31 are reached in several steps; the result stays within a unit or two
// of the last place.
TEST(BcdToReal, ScalesBeyondPowerOfTenInSteps) {
  const double ulp = std::ldexp(1.0, -39);
  const std::array<std::uint8_t, 10> tiny = {0x1C, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};  // 0.1E-35
  EXPECT_NEAR(BcdToReal(tiny.data()).ToDouble() / 1e-36, 1.0, 2 * ulp);
  const std::array<std::uint8_t, 10> huge = {0x63, 0, 0, 0, 0, 0, 0, 0, 0, 0x12};  // 0.12E36
  EXPECT_NEAR(BcdToReal(huge.data()).ToDouble() / 1.2e35, 1.0, 2 * ulp);
  const std::array<std::uint8_t, 10> neg = {0xA0, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x12};  // -0.125E-31
  EXPECT_NEAR(BcdToReal(neg.data()).ToDouble() / -1.25e-32, 1.0, 2 * ulp);
}

TEST(PowerOfTen, ExactUpTo17AndBuiltFromTheSquares) {
  for (int n = 0; n <= 17; ++n) EXPECT_EQ(PowerOfTen(n), Nearest(Pow10(n), 1)) << n;
  const Real6 p16 = Nearest(Pow10(16), 1);
  const Real6 p8 = Nearest(Pow10(8), 1);
  EXPECT_EQ(PowerOfTen(24), p8 * p16);
  EXPECT_EQ(PowerOfTen(31), PowerOfTen(15) * p16);
}

// Bcd10 of a number of cents with up to 12 significant digits, built digit by digit.
std::array<std::uint8_t, 10> BcdOfCents(std::uint64_t cents, bool negative) {
  const std::string digits = std::to_string(cents);
  std::array<std::uint8_t, 10> bcd{};
  // cents / 100 = 0.d1 d2 ... x 10^(length - 2)
  bcd[0] = static_cast<std::uint8_t>(63 + static_cast<int>(digits.size()) - 2);
  if (negative) bcd[0] |= 0x80;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    const auto digit = static_cast<std::uint8_t>(digits[k] - '0');
    bcd[9 - k / 2] |= static_cast<std::uint8_t>(k % 2 == 0 ? digit << 4 : digit);
  }
  return bcd;
}

// For ordinary amounts the digit pairs make an exact whole number and one division by an exact
// power of ten follows, so BcdToReal gives the Real6 nearest to the decimal value.
TEST(BcdToReal, OrdinaryAmountsGiveTheNearestReal6) {
  std::mt19937_64 gen(19870615);
  for (int i = 0; i < 200000; ++i) {
    const int length = 1 + static_cast<int>(gen() % 12);
    std::uint64_t cents = 1 + gen() % 9;
    for (int k = 1; k < length; ++k) cents = cents * 10 + gen() % 10;
    const bool negative = (gen() & 1) != 0;
    const auto bcd = BcdOfCents(cents, negative);
    ASSERT_EQ(BcdToReal(bcd.data()), Nearest(cents, 100, negative))
        << (negative ? "-" : "") << cents << " cents";
  }
}

// Long digit strings leave the exact range of Real6 on the way: from there every step R x 100 +
// pair is rounded. Checked against the steps done one by one.
TEST(BcdToReal, EighteenDigitsRoundEveryStep) {
  std::mt19937_64 gen(1600);
  const Real6 hundred = Real6::FromDouble(100);
  for (int i = 0; i < 20000; ++i) {
    std::array<std::uint8_t, 10> bcd{};
    bcd[0] = static_cast<std::uint8_t>(0x40 + gen() % 20);
    for (int b = 1; b <= 9; ++b) bcd[b] = static_cast<std::uint8_t>(gen() % 10 * 16 + gen() % 10);
    bcd[9] |= 0x10;
    int first = 1;
    while (bcd[first] == 0) ++first;
    Real6 r;
    for (int b = 9; b >= first; --b) {
      r = r * hundred + Real6::FromDouble((bcd[b] >> 4) * 10 + (bcd[b] & 15));
    }
    int n = (bcd[0] & 0x7F) - 63 - 2 * (10 - first);
    while (n < -31) {
      r = r / Real6::FromDouble(1e32);
      n += 32;
    }
    r = n >= 0 ? r * PowerOfTen(n) : r / PowerOfTen(-n);
    ASSERT_EQ(BcdToReal(bcd.data()), r) << i;
  }
}

}  // namespace
}  // namespace orv
