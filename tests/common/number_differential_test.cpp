// The number routines against their reference (common/number_reference.h, the routines as
// they were before the integer fast paths) on random operands: every result byte for byte.
//
// Each routine gets ORV_NUMBER_DIFF_OPERANDS operands (default 200,000) from the seed
// ORV_NUMBER_DIFF_SEED (default fixed), drawn from mixtures that reach every path: any bytes at
// all, amounts as the old files hold them, whole numbers, values next to the points where the
// rounding changes, and the ends of the range. The full proof is a run with ten million:
//   ORV_NUMBER_DIFF_OPERANDS=10000000 common_tests --gtest_filter='NumberDifferential.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/bcd.h"
#include "common/bcd_encode.h"
#include "common/numtext.h"
#include "common/real6.h"
#include "support/number_reference.h"

namespace orv {
namespace {

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return fallback;
  return std::strtoull(v, nullptr, 10);
}

std::uint64_t Operands() { return EnvNumber("ORV_NUMBER_DIFF_OPERANDS", 200'000); }

// `digits` with a minus before them when `minus`. The texts here are built by appending and
// inserting characters: g++ 12 at -O3 warns on "-" + a string and on inserting "." (-Wrestrict).
std::string SignedText(bool minus, std::string_view digits) {
  std::string t(minus ? "-" : "");
  t.append(digits);
  return t;
}

class Operand {
 public:
  explicit Operand(std::uint64_t salt) : gen_(EnvNumber("ORV_NUMBER_DIFF_SEED", 20240611) ^ salt) {}

  std::uint64_t Bits() { return gen_(); }
  std::uint64_t Below(std::uint64_t n) { return gen_() % n; }
  bool Coin() { return (gen_() & 1) != 0; }

  // A whole number of 0 to `max_digits` decimal digits, each length as likely.
  std::uint64_t Digits(int max_digits) {
    const int length = static_cast<int>(Below(static_cast<std::uint64_t>(max_digits) + 1));
    std::uint64_t n = 0;
    for (int i = 0; i < length; ++i) n = n * 10 + Below(10);
    return n;
  }

  // Any mantissa and sign with that byte 0.
  // The digits of a decimal whose value has exactly 41 significant bits, halfway between two
  // Real6 values, or one unit of its last digit beside it: w x 10^n (w odd, w x 5^n of 41
  // bits), or w / 10^k (w = t x 5^k x 2^j, t odd of 41 bits).
  std::string NextToTie(bool whole) {
    const int n = static_cast<int>(1 + Below(whole ? 17 : 6));
    std::uint64_t five = 1;
    for (int i = 0; i < n; ++i) five *= 5;
    const std::uint64_t t = (std::uint64_t{1} << 40) | Bits() >> 24 | 1;  // odd, 41 bits
    const auto step = static_cast<std::int64_t>(Below(3)) - 1;
    if (whole) {
      const std::uint64_t w = (t / five) | 1;
      return std::to_string(w + static_cast<std::uint64_t>(step)) +
             std::string(static_cast<std::size_t>(n), '0');
    }
    std::string digits =
        std::to_string(((t * five) << Below(3)) + static_cast<std::uint64_t>(step));
    digits.insert(digits.size() - static_cast<std::size_t>(n), 1, '.');
    return digits;
  }

  // Any mantissa and sign with that byte 0.
  Real6 WithExponent(int biased) {
    Real6 r;
    for (auto& b : r.bytes) b = static_cast<std::uint8_t>(gen_());
    r.bytes[0] = static_cast<std::uint8_t>(biased);
    return r;
  }

  // A Real6 from a mixture: any bytes; any mantissa near the exponents of amounts; whole
  // numbers; amounts with two decimals and with more; values whose text form lies next to a
  // half cent; the smallest and largest.
  Real6 Real() {
    switch (Below(10)) {
      case 0:
        return WithExponent(static_cast<int>(Below(256)));
      case 1:
        return WithExponent(static_cast<int>(100 + Below(100)));
      case 2: {
        const double whole = static_cast<double>(Bits() >> Below(64));
        return Real6::FromDouble(Coin() ? -whole : whole);
      }
      // Here and below a text's parts are drawn last part first and its sign last, the order
      // g++ has always drawn them in, so that each seed keeps giving the same operands.
      case 3: {
        const std::string cents = std::to_string(Below(100));
        const std::string whole = std::to_string(Digits(12));
        return reference::TextToRealLong(SignedText(Coin(), whole + "." + cents));
      }
      case 4: {
        const std::string fraction = std::to_string(Digits(9));
        const std::string whole = std::to_string(Digits(9));
        return reference::TextToRealLong(SignedText(Coin(), whole + "." + fraction));
      }
      case 5: {
        // n + 1/2 (or a neighbour) in units of 2^-k: halfway cases of every rounding here.
        const double v =
            std::ldexp(static_cast<double>(2 * Digits(12) + 1), -static_cast<int>(Below(12)));
        Real6 r = Real6::FromDouble(v);
        r.bytes[1] = static_cast<std::uint8_t>(r.bytes[1] + static_cast<int>(Below(3)) - 1);
        return Coin() ? -r : r;
      }
      case 6:
        return WithExponent(Coin() ? static_cast<int>(1 + Below(4))
                                   : static_cast<int>(252 + Below(4)));
      case 7:
        return reference::FromDouble(static_cast<double>(static_cast<std::int64_t>(Digits(11))) *
                                     (Coin() ? 1 : -1));
      case 8:
        return Real6{};
      default:
        return reference::BcdToReal(Bcd().data());
    }
  }

  // A second operand for a pair: independent, or next to the first (same or nearby exponent,
  // for the cancellations of a difference), or far below it.
  Real6 Near(Real6 a) {
    switch (Below(4)) {
      case 0:
      case 1:
        return Real();
      case 2: {
        Real6 b = WithExponent(a.bytes[0]);
        b.bytes[0] = static_cast<std::uint8_t>(
            std::clamp(a.bytes[0] + static_cast<int>(Below(5)) - 2, 1, 255));
        if (Coin()) std::copy(a.bytes.begin() + 3, a.bytes.end(), b.bytes.begin() + 3);
        return b;
      }
      default:
        return WithExponent(std::clamp(a.bytes[0] - static_cast<int>(Below(80)), 1, 255));
    }
  }

  // A Bcd10 from a mixture: any bytes; amounts of up to 18 digits with their point anywhere;
  // digit bytes with nibbles above 9; exponents at the ends of the range.
  Bcd10Bytes Bcd() {
    Bcd10Bytes b{};
    switch (Below(6)) {
      case 0:
        for (auto& x : b) x = static_cast<std::uint8_t>(Bits());
        break;
      case 1:
        b = EncodeBcdCents(static_cast<std::int64_t>(Digits(15)) * (Coin() ? 1 : -1));
        break;
      case 2: {
        std::string t = std::to_string(Digits(18));
        const std::size_t point = Below(t.size() + 1);
        t.insert(point, 1, '.');
        b = EncodeBcd(SignedText(Coin(), t));
        break;
      }
      case 3:
        for (std::size_t i = 1 + Below(9); i < b.size(); ++i)
          b[i] = static_cast<std::uint8_t>(Below(10) * 16 + Below(10));
        b[0] = static_cast<std::uint8_t>(Below(256));
        break;
      case 4: {
        const std::string digits = NextToTie(Coin());
        b = EncodeBcd(SignedText(Coin(), digits));
        break;
      }
      default:
        for (std::size_t i = 1 + Below(9); i < b.size(); ++i)
          b[i] = static_cast<std::uint8_t>(Bits());
        b[0] =
            static_cast<std::uint8_t>((Coin() ? 0x80 : 0) | (Coin() ? 95 + Below(10) : Below(40)));
        break;
    }
    return b;
  }

  // A text from a mixture: plain decimals of every length with blanks, signs and leading zeros
  // around them; exponents; texts that are not numbers; the text forms of Real6 values.
  std::string Text() {
    static constexpr char kAlphabet[] = "0123456789.+-eE ,x\t";
    switch (Below(7)) {
      case 0:
      case 1: {
        std::string t(Below(3), ' ');
        if (Below(3) == 0) t += Coin() ? '-' : '+';
        t += std::string(Below(3) == 0 ? Below(4) : 0, '0');
        t += std::to_string(Digits(14));
        if (Coin()) t.append(".").append(std::to_string(Digits(8)).substr(0, Below(9)));
        t += std::string(Below(3), ' ');
        if (Below(8) == 0) t += "kg";
        return t;
      }
      case 2:
        return std::to_string(Digits(6)) + "." + std::to_string(Digits(3)) + (Coin() ? "e" : "E") +
               (Coin() ? "-" : "") + std::to_string(Below(45));
      case 3: {
        std::string t;
        for (std::size_t n = Below(16); n > 0; --n) t += kAlphabet[Below(sizeof kAlphabet - 1)];
        return t;
      }
      case 4:
        return RealToTextLong(Real());
      case 5: {
        const std::string digits = NextToTie(Coin());
        return SignedText(Coin(), digits);
      }
      default:
        return std::to_string(Digits(19)) + (Coin() ? ".5" : ".005") + std::string(Below(12), '0');
    }
  }

  double Double() {
    switch (Below(4)) {
      case 0:
        return std::bit_cast<double>(Bits());
      case 1: {
        // Next to a point halfway between two Real6 values.
        const std::uint64_t m = (Bits() & ~std::uint64_t{0x1FFF}) | 0x1000;
        const auto bits = (m & ((std::uint64_t{1} << 52) - 1)) |
                          (static_cast<std::uint64_t>(1023 - 140 + Below(280)) << 52) |
                          (Coin() ? std::uint64_t{1} << 63 : 0);
        return std::bit_cast<double>(bits + Below(3) - 1);
      }
      case 2:
        return static_cast<double>(static_cast<std::int64_t>(Bits())) /
               std::ldexp(1.0, static_cast<int>(Below(80)));
      default: {
        const double special[] = {0.0,
                                  -0.0,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::nan(""),
                                  std::numeric_limits<double>::denorm_min(),
                                  0x1p-129,
                                  0x1p-128,
                                  0x1p127,
                                  0x1.fffffffffp126};
        return special[Below(std::size(special))];
      }
    }
  }

 private:
  std::mt19937_64 gen_;
};

// Runs `check` on Operands() operands and reports the first differences it describes (an empty
// description means the results agree).
void Compare(const char* routine, std::uint64_t salt,
             const std::function<std::string(Operand&)>& check) {
  Operand op(salt);
  const std::uint64_t n = Operands();
  std::uint64_t differences = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::string d = check(op);
    if (d.empty()) continue;
    if (++differences <= 5) ADD_FAILURE() << routine << ": " << d;
  }
  EXPECT_EQ(differences, 0U) << routine;
  std::printf("%-14s %llu operands, %llu differences\n", routine,
              static_cast<unsigned long long>(n), static_cast<unsigned long long>(differences));
}

std::string Differ(const Real6& got, const Real6& want, const std::string& input) {
  if (got == want) return {};
  return input + " gives " + HexBytes(got) + ", the reference " + HexBytes(want);
}

std::string Hex(const Bcd10Bytes& b) {
  std::string s;
  for (std::uint8_t x : b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (!s.empty()) s += ' ';
    s += kDigits[x >> 4];
    s += kDigits[x & 15];
  }
  return s;
}

TEST(NumberDifferential, Arithmetic) {
  auto pair = [](Real6 (*ref)(Real6, Real6), Real6 (*cur)(Real6, Real6), const char* sign) {
    return [=](Operand& op) {
      const Real6 a = op.Real();
      const Real6 b = op.Near(a);
      return Differ(cur(a, b), ref(a, b), HexBytes(a) + sign + HexBytes(b));
    };
  };
  Compare("+", 1,
          pair(
              reference::Add, [](Real6 a, Real6 b) { return a + b; }, " + "));
  Compare("-", 2,
          pair(
              reference::Subtract, [](Real6 a, Real6 b) { return a - b; }, " - "));
  Compare("*", 3,
          pair(
              reference::Multiply, [](Real6 a, Real6 b) { return a * b; }, " * "));
  Compare("/", 4,
          pair(
              reference::Divide, [](Real6 a, Real6 b) { return a / b; }, " / "));
  Compare("negation", 5, [](Operand& op) {
    const Real6 a = op.Real();
    return Differ(-a, reference::Negate(a), SignedText(true, HexBytes(a)));
  });
  // The reference compares the exact values as doubles.
  Compare("ordering", 19, [](Operand& op) {
    const Real6 a = op.Real();
    const Real6 b = op.Coin() ? op.Near(a) : op.Coin() ? -a : a;
    const double x = reference::ToDouble(a), y = reference::ToDouble(b);
    if ((a < b) == (x < y) && (a > b) == (x > y) && (a <= b) == (x <= y) && (a >= b) == (x >= y))
      return std::string();
    return HexBytes(a) + " and " + HexBytes(b) + " are ordered otherwise";
  });
}

TEST(NumberDifferential, DoubleConversions) {
  Compare("FromDouble", 6, [](Operand& op) {
    const double v = op.Double();
    return Differ(Real6::FromDouble(v), reference::FromDouble(v),
                  std::to_string(std::bit_cast<std::uint64_t>(v)));
  });
  Compare("RoundToReal6", 7, [](Operand& op) {
    const double v = op.Double();
    const int residual = static_cast<int>(op.Below(3)) - 1;
    return Differ(
        RoundToReal6(v, residual), reference::RoundToReal6(v, residual),
        std::to_string(std::bit_cast<std::uint64_t>(v)) + " residual " + std::to_string(residual));
  });
  Compare("ToDouble", 8, [](Operand& op) {
    const Real6 a = op.Real();
    const double got = a.ToDouble(), want = reference::ToDouble(a);
    if (std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want))
      return std::string();
    return HexBytes(a) + " gives " + std::to_string(got) + ", the reference " +
           std::to_string(want);
  });
}

TEST(NumberDifferential, PackedDecimal) {
  for (int n = 0; n < 32; ++n) EXPECT_EQ(PowerOfTen(n), reference::PowerOfTen(n)) << n;
  Compare("BcdToReal", 9, [](Operand& op) {
    const Bcd10Bytes b = op.Bcd();
    return Differ(BcdToReal(b.data()), reference::BcdToReal(b.data()), Hex(b));
  });
}

TEST(NumberDifferential, Cents) {
  Compare("ToCents", 10, [](Operand& op) {
    const Real6 a = op.Real();
    return Differ(ToCents(a), reference::ToCents(a), HexBytes(a));
  });
  Compare("CentsToAmount", 11, [](Operand& op) {
    const Real6 a = op.Real();
    return Differ(CentsToAmount(a), reference::CentsToAmount(a), HexBytes(a));
  });
  // As the converters use them: an amount of an old record into cents.
  Compare("BcdToCents", 12, [](Operand& op) {
    const Bcd10Bytes b = op.Bcd();
    return Differ(BcdToCents(b.data()), reference::ToCents(reference::BcdToReal(b.data())), Hex(b));
  });
}

TEST(NumberDifferential, Texts) {
  Compare("TextToReal", 13, [](Operand& op) {
    const std::string t = op.Text();
    return Differ(TextToReal(t), reference::TextToReal(t), "'" + t + "'");
  });
  Compare("TextToRealLong", 14, [](Operand& op) {
    const std::string t = op.Text();
    return Differ(TextToRealLong(t), reference::TextToRealLong(t), "'" + t + "'");
  });
  Compare("TextToAmount", 15, [](Operand& op) {
    const std::string t = op.Text();
    return Differ(TextToAmount(t), reference::TextToAmount(t), "'" + t + "'");
  });
  Compare("TextToWhole", 16, [](Operand& op) {
    const std::string t = op.Text();
    bool fits = false, ref_fits = true;
    const std::int16_t got = TextToWhole(t, &fits), want = reference::TextToWhole(t, &ref_fits);
    if (got == want && fits == ref_fits) return std::string();
    return "'" + t + "' gives " + std::to_string(got) + (fits ? "" : " (no fit)") +
           ", the reference " + std::to_string(want) + (ref_fits ? "" : " (no fit)");
  });
}

}  // namespace
}  // namespace orv
