// The number routines as they stood before the integer fast paths, unchanged but for their
// names: see number_reference.h. Keep this file as it is; it is what the faster routines are
// measured and checked against.
#include "support/number_reference.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "common/numtext.h"
#include "common/numtext_parts.h"

namespace orv::reference {

namespace {

using u128 = unsigned __int128;

constexpr int kBias = 129;
constexpr int kMantissaBits = 39;  // stored bits, below the hidden leading 1
constexpr std::uint64_t kHidden = std::uint64_t{1} << kMantissaBits;
constexpr std::uint64_t kMantissaMask = kHidden - 1;
// |value| = significand x 2^(biased exponent - kScale), significand from 2^39 to 2^40 - 1.
constexpr int kScale = kBias + kMantissaBits;

// A Real6 taken apart.
struct Parts {
  bool negative;
  std::uint64_t significand;  // 0 for the value 0
  int exp2;                   // |value| = significand x 2^exp2
};

// The 48 bits of a Real6, byte 0 lowest.
std::uint64_t Load(const Real6& r) {
  std::uint64_t w = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&w, r.bytes.data(), 6);
  } else {
    for (int i = 5; i >= 0; --i) w = (w << 8) | r.bytes[i];
  }
  return w;
}

Real6 Store(std::uint64_t w) {
  Real6 r;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(r.bytes.data(), &w, 6);
  } else {
    for (int i = 0; i < 6; ++i, w >>= 8) r.bytes[i] = static_cast<std::uint8_t>(w & 0xFF);
  }
  return r;
}

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 47;

Parts Unpack(const Real6& r) {
  const std::uint64_t w = Load(r);
  const int biased = static_cast<int>(w & 0xFF);
  if (biased == 0) return Parts{false, 0, 0};
  return Parts{(w & kSignBit) != 0, kHidden | ((w >> 8) & kMantissaMask), biased - kScale};
}

Real6 Make(bool negative, std::uint64_t significand, int biased_exponent) {
  return Store(static_cast<std::uint64_t>(biased_exponent) | ((significand & kMantissaMask) << 8) |
               (negative ? kSignBit : 0));
}

Real6 Largest(bool negative) { return Make(negative, kHidden | kMantissaMask, 255); }

int BitLength(u128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// The Real6 nearest to sig x 2^exp2 + d (ties to even), where d is 0 or a number of sign dir
// smaller than 2^exp2. When dir is not 0, sig has more than 40 bits.
Real6 Pack(bool negative, u128 sig, int exp2, int dir) {
  if (sig == 0) return Real6{};
  const int length = BitLength(sig);
  std::uint64_t keep = 0;
  if (length > 40) {
    const int shift = length - 40;
    keep = static_cast<std::uint64_t>(sig >> shift);
    const u128 rest = sig & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    if (rest > half || (rest == half && (dir > 0 || (dir == 0 && (keep & 1) != 0)))) ++keep;
    exp2 += shift;
    if (keep == (kHidden << 1)) {
      keep = kHidden;
      ++exp2;
    }
  } else {
    keep = static_cast<std::uint64_t>(sig) << (40 - length);
    exp2 -= 40 - length;
  }
  const int biased = exp2 + kScale;
  if (biased > 255) return Largest(negative);
  if (biased < 1) return Real6{};
  return Make(negative, keep, biased);
}

// A finite non-zero double as sign, 53-bit significand and exponent; false for 0, NaN, infinity
// and subnormal numbers (all far below the smallest Real6).
bool SplitDouble(double v, bool& negative, std::uint64_t& sig, int& exp2) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  negative = (bits >> 63) != 0;
  if (field == 0 || field == 0x7FF) return false;
  sig = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  exp2 = field - 1075;
  return true;
}

Real6 NegateBytes(Real6 a) {
  if (a.IsZero()) return Real6{};
  a.bytes[5] ^= 0x80;
  return a;
}

double ToDoubleOf(const Real6& r) {
  const Parts p = Unpack(r);
  if (p.significand == 0) return 0.0;
  // Exponents -128 to 126 are all within the normal range of a double.
  const auto field = static_cast<std::uint64_t>(p.exp2 + kMantissaBits + 1023);
  const std::uint64_t m = p.significand & kMantissaMask;
  return std::bit_cast<double>((p.negative ? std::uint64_t{1} << 63 : 0) | (field << 52) |
                               (m << (52 - kMantissaBits)));
}

}  // namespace

Real6 RoundToReal6(double value, int residual_sign) {
  bool negative = false;
  std::uint64_t sig = 0;
  int exp2 = 0;
  if (!SplitDouble(value, negative, sig, exp2)) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool infinite = (bits & ~(std::uint64_t{1} << 63)) == (std::uint64_t{0x7FF} << 52);
    return infinite ? Largest(negative) : Real6{};
  }
  // A residual below one unit of the last of the double's 53 bits.
  return Pack(negative, sig, exp2, negative ? -residual_sign : residual_sign);
}

Real6 FromDouble(double v) { return RoundToReal6(v, 0); }

double ToDouble(Real6 x) { return ToDoubleOf(x); }

Real6 Negate(Real6 x) { return NegateBytes(x); }

// The operations work on the exact integer significands and round once.
Real6 Add(Real6 a, Real6 b) {
  Parts x = Unpack(a);
  Parts y = Unpack(b);
  if (y.significand == 0) return x.significand == 0 ? Real6{} : a;
  if (x.significand == 0) return b;
  if (x.exp2 < y.exp2) std::swap(x, y);
  const int diff = x.exp2 - y.exp2;
  // Far apart, the smaller operand is below a quarter unit of the larger's last place.
  if (diff > 64) return Pack(x.negative, x.significand, x.exp2, 0);
  const u128 big = u128{x.significand} << diff;
  if (x.negative == y.negative) return Pack(x.negative, big + y.significand, y.exp2, 0);
  if (big >= y.significand) return Pack(x.negative, big - y.significand, y.exp2, 0);
  return Pack(y.negative, y.significand - big, y.exp2, 0);
}

Real6 Subtract(Real6 a, Real6 b) { return Add(a, NegateBytes(b)); }

Real6 Multiply(Real6 a, Real6 b) {
  const Parts x = Unpack(a);
  const Parts y = Unpack(b);
  if (x.significand == 0 || y.significand == 0) return Real6{};
  return Pack(x.negative != y.negative, u128{x.significand} * y.significand, x.exp2 + y.exp2, 0);
}

Real6 Divide(Real6 a, Real6 b) {
  const Parts x = Unpack(a);
  const Parts y = Unpack(b);
  if (y.significand == 0) return x.significand == 0 ? Real6{} : Largest(x.negative);
  if (x.significand == 0) return Real6{};
  // A quotient of 63 or 64 bits, and whether the remainder leaves something beyond it.
  const u128 num = u128{x.significand} << 64;
  const u128 q = num / y.significand;
  const bool inexact = num % y.significand != 0;
  return Pack(x.negative != y.negative, q, x.exp2 - y.exp2 - 64, inexact ? 1 : 0);
}

namespace {

struct Constants {
  Real6 powers[32];  // PowerOfTen of 0 to 31, each built from the squares as stated
  Real6 hundred = FromDouble(100.0);
  Real6 ten_to_32 = FromDouble(1.0e32);  // step for scale factors beyond 10^31
  Real6 ten_to_38 = FromDouble(1.0e38);
  Constants() {
    Real6 squares[5];  // 10^(2^k) for k = 0 to 4, exact (10^16 has a 38-bit odd part)
    double p = 10.0;
    for (Real6& s : squares) {
      s = FromDouble(p);
      p *= p;
    }
    for (unsigned n = 0; n < 32; ++n) {
      Real6 result = FromDouble(1.0);
      for (unsigned k = 0; k < 5; ++k) {
        if ((n >> k) & 1U) result = Multiply(result, squares[k]);
      }
      powers[n] = result;
    }
  }
};

const Constants& K() {
  static const Constants k;
  return k;
}

}  // namespace

Real6 PowerOfTen(int n) { return K().powers[static_cast<unsigned>(n) & 31U]; }

Real6 BcdToReal(const std::uint8_t* bcd10) {
  const std::uint8_t sign_exp = bcd10[0];
  if (sign_exp == 0) return Real6{};
  const Constants& k = K();
  const int e = sign_exp & 0x7F;
  Real6 r;
  if (e > 101) {
    r = k.ten_to_38;
  } else {
    int first = 1;  // lowest digit byte that is not 0
    while (first <= 9 && bcd10[first] == 0) ++first;
    if (first > 9) return Real6{};
    // R := R x 100 + pair, from byte 9 down. While R stays a whole number below 2^40 every step
    // is exact in Real6, so it is summed as an integer until then.
    constexpr std::uint64_t kExact = std::uint64_t{1} << 40;
    std::uint64_t whole = 0;
    int i = 9;
    for (; i >= first; --i) {
      // Nibbles are taken as they are, even above 9.
      const std::uint64_t pair = (bcd10[i] >> 4) * 10U + (bcd10[i] & 0x0FU);
      if (whole * 100 + pair >= kExact) break;
      whole = whole * 100 + pair;
    }
    r = FromDouble(static_cast<double>(whole));
    for (; i >= first; --i) {
      const int pair = (bcd10[i] >> 4) * 10 + (bcd10[i] & 0x0F);
      r = Add(Multiply(r, k.hundred), FromDouble(pair));
    }
    int n = e - 63 - 2 * (10 - first);
    while (n > 31) {
      r = Multiply(r, k.ten_to_32);
      n -= 32;
    }
    while (n < -31) {
      r = Divide(r, k.ten_to_32);
      n += 32;
    }
    if (n >= 0) {
      r = Multiply(r, k.powers[n]);
    } else {
      r = Divide(r, k.powers[-n]);
    }
  }
  return (sign_exp & 0x80) != 0 ? NegateBytes(r) : r;
}

namespace {

using numtext::CompareExact;
using numtext::Decimal;
using numtext::FractionCents;
using numtext::kShortLength;
using numtext::Normalize;
using numtext::Split;

// Reads a whole text as a number; false if it is not one.
bool ParseNumber(std::string_view s, Real6& out) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  Decimal d;
  if (!Split(s, d)) return false;
  double v = 0.0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    std::string digits;
    long power = 0;
    Normalize(d, digits, power);
    out = power > 0 ? Largest(false) : Real6{};
    if (negative) out = NegateBytes(out);
    return true;
  }
  if (res.ec != std::errc{} || res.ptr != s.data() + s.size()) return false;
  // v is the double nearest to the text. Rounding it to a Real6 gives the Real6 nearest to the
  // text unless v lies exactly halfway between two Real6 values; then the exact text decides.
  int residual = 0;
  if (v >= 0x1p-130 && v <= 0x1p129 && (std::bit_cast<std::uint64_t>(v) & 0x1FFF) == 0x1000) {
    residual = CompareExact(d, v);  // the 13 bits below a Real6's 40 are exactly one half
  }
  out = RoundToReal6(negative ? -v : v, negative ? -residual : residual);
  return true;
}

Real6 ParseOrZero(std::string_view s) {
  Real6 r;
  if (!ParseNumber(s, r)) return Real6{};
  return r;
}

// y read back from its text form, when its whole number of cents is below `cents_limit`: the form
// is y rounded to the nearest cent, and reading it gives the Real6 nearest to that decimal, the
// double nearest to it rounded to a Real6 unless it lies exactly halfway between two. Dividing
// the whole number of cents by 100 gives that same double (a division is rounded once, as the
// reading is), so the text need not be written and read. False (out untouched) for a halfway
// value and for a longer form.
bool ReadBackFromCents(Real6 y, std::uint64_t cents_limit, Real6& out) {
  if (y.IsZero()) {
    out = Real6{};
    return true;
  }
  std::uint64_t significand = y.bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) significand = (significand << 8) | y.bytes[i];
  significand |= std::uint64_t{1} << 39;
  const int exp2 = y.bytes[0] - 129 - 39;
  std::uint64_t cents = cents_limit;
  if (exp2 < 0) {
    cents = FractionCents(significand, -exp2);
  } else if (exp2 <= 23 && (significand << exp2) < cents_limit / 100) {
    cents = (significand << exp2) * 100;
  }
  if (cents >= cents_limit) return false;
  if (cents == 0) {
    out = Real6{};  // "0" or "-0": both read as 0
    return true;
  }
  const double v = static_cast<double>(cents) / 100.0;
  if ((std::bit_cast<std::uint64_t>(v) & 0x1FFF) == 0x1000) return false;
  out = RoundToReal6(y.IsNegative() ? -v : v, 0);
  return true;
}

// y read back from its long text form (whose cents are exact in a double below 2^53).
Real6 ThroughLongText(Real6 y) {
  Real6 r;
  if (ReadBackFromCents(y, std::uint64_t{1} << 53, r)) return r;
  return TextToRealLong(orv::RealToTextLong(y));
}

}  // namespace

Real6 TextToReal(std::string_view text) {
  text = text.substr(0, kShortLength);
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return Real6{};
  text.remove_prefix(start);
  text = text.substr(0, text.find(' '));
  return ParseOrZero(text);
}

Real6 TextToRealLong(std::string_view text) {
  auto is_space = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return ParseOrZero(text);
}

Real6 TextToAmount(std::string_view text) {
  const Real6 y = TextToReal(text);
  // Below 10^9 cents the short form has at most 11 characters, so it is read whole.
  Real6 r;
  if (ReadBackFromCents(y, 1'000'000'000, r)) return r;
  return TextToReal(orv::RealToText(y));
}

std::int16_t TextToWhole(std::string_view text, bool* fits) {
  const double rounded = std::round(ToDoubleOf(TextToAmount(text)));  // a half away from zero
  const bool ok = rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
                  rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
  if (fits != nullptr) *fits = ok;
  if (!ok) return 0;
  const auto whole = static_cast<std::int32_t>(rounded);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole)));
}

Real6 ToCents(Real6 x) {
  static const Real6 kHundred = FromDouble(100.0);
  return ThroughLongText(Multiply(x, kHundred));
}

Real6 CentsToAmount(Real6 x) {
  static const Real6 kHundred = FromDouble(100.0);
  return ThroughLongText(Divide(x, kHundred));
}

}  // namespace orv::reference
