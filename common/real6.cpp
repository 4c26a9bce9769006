#include "common/real6.h"

#include <bit>
#include <cstring>
#include <utility>

namespace orv {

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

Real6 Real6::FromDouble(double v) { return RoundToReal6(v, 0); }

double Real6::ToDouble() const {
  const Parts p = Unpack(*this);
  if (p.significand == 0) return 0.0;
  // Exponents -128 to 126 are all within the normal range of a double.
  const auto field = static_cast<std::uint64_t>(p.exp2 + kMantissaBits + 1023);
  const std::uint64_t m = p.significand & kMantissaMask;
  return std::bit_cast<double>((p.negative ? std::uint64_t{1} << 63 : 0) | (field << 52) |
                               (m << (52 - kMantissaBits)));
}

Real6 Real6::FromBytes(const std::uint8_t* p) {
  Real6 r;
  std::memcpy(r.bytes.data(), p, r.bytes.size());
  return r;
}

void Real6::ToBytes(std::uint8_t* p) const { std::memcpy(p, bytes.data(), bytes.size()); }

Real6 MaxReal6() { return Largest(false); }

// The operations work on the exact integer significands and round once.
Real6 operator+(Real6 a, Real6 b) {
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

Real6 operator-(Real6 a, Real6 b) { return a + (-b); }

Real6 operator*(Real6 a, Real6 b) {
  const Parts x = Unpack(a);
  const Parts y = Unpack(b);
  if (x.significand == 0 || y.significand == 0) return Real6{};
  return Pack(x.negative != y.negative, u128{x.significand} * y.significand, x.exp2 + y.exp2, 0);
}

Real6 operator/(Real6 a, Real6 b) {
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
