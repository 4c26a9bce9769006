#include "common/real6.h"

#include <cmath>
#include <cstring>

namespace orv {

namespace {

constexpr int kBias = 129;
constexpr int kMantissaBits = 39;  // stored bits, below the hidden leading 1
constexpr std::uint64_t kHidden = std::uint64_t{1} << kMantissaBits;
constexpr std::uint64_t kMantissaMask = kHidden - 1;

// Builds a Real6 from a 40-bit significand (hidden bit set) and a biased exponent 1 to 255.
Real6 Make(bool negative, std::uint64_t significand, int biased_exponent) {
  Real6 r;
  std::uint64_t m = significand & kMantissaMask;
  r.bytes[0] = static_cast<std::uint8_t>(biased_exponent);
  for (int i = 1; i <= 5; ++i) {
    r.bytes[i] = static_cast<std::uint8_t>(m & 0xFF);
    m >>= 8;
  }
  if (negative) r.bytes[5] |= 0x80;
  return r;
}

Real6 Largest(bool negative) { return Make(negative, kHidden | kMantissaMask, 255); }

}  // namespace

Real6 RoundToReal6(double value, int residual_sign) {
  if (std::isnan(value) || value == 0.0) return Real6{};
  const bool negative = std::signbit(value);
  if (std::isinf(value)) return Largest(negative);
  // Direction of the exact magnitude relative to |value|.
  const int dir = negative ? -residual_sign : residual_sign;
  int exp2 = 0;
  const double frac =
      std::frexp(std::fabs(value), &exp2);  // |value| = frac x 2^exp2, frac in [0.5, 1)
  // The 53-bit significand of |value|, exact.
  const auto q = static_cast<std::uint64_t>(std::ldexp(frac, 53));
  constexpr int kDropped = 53 - (kMantissaBits + 1);
  constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDropped - 1);
  std::uint64_t keep = q >> kDropped;
  const std::uint64_t rest = q & ((std::uint64_t{1} << kDropped) - 1);
  if (rest > kHalf || (rest == kHalf && (dir > 0 || (dir == 0 && (keep & 1) != 0)))) ++keep;
  if (keep == (kHidden << 1)) {
    keep = kHidden;
    ++exp2;
  }
  // |result| = keep x 2^(exp2 - 40) = (keep / 2^39) x 2^(exp2 - 1).
  const int biased = exp2 - 1 + kBias;
  if (biased > 255) return Largest(negative);
  if (biased < 1) return Real6{};
  return Make(negative, keep, biased);
}

Real6 Real6::FromDouble(double v) { return RoundToReal6(v, 0); }

double Real6::ToDouble() const {
  if (bytes[0] == 0) return 0.0;
  std::uint64_t m = bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) m = (m << 8) | bytes[i];
  const double magnitude =
      std::ldexp(static_cast<double>(kHidden | m), bytes[0] - kBias - kMantissaBits);
  return (bytes[5] & 0x80) != 0 ? -magnitude : magnitude;
}

Real6 Real6::FromBytes(const std::uint8_t* p) {
  Real6 r;
  std::memcpy(r.bytes.data(), p, r.bytes.size());
  return r;
}

void Real6::ToBytes(std::uint8_t* p) const { std::memcpy(p, bytes.data(), bytes.size()); }

Real6 MaxReal6() { return Largest(false); }

namespace {
int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
}  // namespace

// Each operation finds its exact result as a double plus an error term (the error of a sum or a
// product of doubles is itself a double; that of a quotient follows from the exact remainder) and
// rounds once. The operands have 40-bit significands and exponents within +-128, so no step
// overflows or underflows a double.
Real6 operator+(Real6 a, Real6 b) {
  const double x = a.ToDouble();
  const double y = b.ToDouble();
  const double s = x + y;
  const double yy = s - x;
  const double err = (x - (s - yy)) + (y - yy);
  return RoundToReal6(s, Sign(err));
}

Real6 operator-(Real6 a, Real6 b) { return a + (-b); }

Real6 operator*(Real6 a, Real6 b) {
  const double x = a.ToDouble();
  const double y = b.ToDouble();
  const double p = x * y;
  return RoundToReal6(p, Sign(std::fma(x, y, -p)));
}

Real6 operator/(Real6 a, Real6 b) {
  const double x = a.ToDouble();
  const double y = b.ToDouble();
  if (y == 0.0) return x == 0.0 ? Real6{} : Largest(a.IsNegative());
  const double q = x / y;
  const double remainder = std::fma(-q, y, x);  // x - q*y, exact
  return RoundToReal6(q, Sign(remainder) * Sign(y));
}

Real6 operator-(Real6 a) {
  if (a.IsZero()) return Real6{};
  a.bytes[5] ^= 0x80;
  return a;
}

bool operator<(const Real6& a, const Real6& b) { return a.ToDouble() < b.ToDouble(); }
bool operator>(const Real6& a, const Real6& b) { return a.ToDouble() > b.ToDouble(); }
bool operator<=(const Real6& a, const Real6& b) { return a.ToDouble() <= b.ToDouble(); }
bool operator>=(const Real6& a, const Real6& b) { return a.ToDouble() >= b.ToDouble(); }

std::string HexBytes(const Real6& r) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(17);
  for (std::size_t i = 0; i < r.bytes.size(); ++i) {
    if (i != 0) out += ' ';
    out += kDigits[r.bytes[i] >> 4];
    out += kDigits[r.bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace orv
