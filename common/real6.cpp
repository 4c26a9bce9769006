#include "common/real6.h"

#include <bit>
#include <utility>

#include "common/real6_parts.h"

namespace orv {

using real6::Largest;
using real6::Parts;
using real6::Round64;
using real6::Unpack;

namespace {

using u128 = unsigned __int128;

// The same as Round64 for a significand of up to 128 bits, with d 0.
std::uint64_t Round128(bool negative, u128 sig, int exp2) {
  const auto high = static_cast<std::uint64_t>(sig >> 64);
  if (high == 0) return Round64(negative, static_cast<std::uint64_t>(sig), exp2, 0);
  // The top 64 bits, 24 of them below the 40 kept: the bits dropped only act as a residual
  // below the last of them.
  const int shift = 64 - std::countl_zero(high);
  const bool dropped = (sig & ((u128{1} << shift) - 1)) != 0;
  return Round64(negative, static_cast<std::uint64_t>(sig >> shift), exp2 + shift, dropped ? 1 : 0);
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
    return infinite ? real6::FromWord(Largest(negative)) : Real6{};
  }
  // A residual below one unit of the last of the double's 53 bits.
  return real6::FromWord(Round64(negative, sig, exp2, negative ? -residual_sign : residual_sign));
}

Real6 Real6::FromDouble(double v) { return RoundToReal6(v, 0); }

double Real6::ToDouble() const {
  const Parts p = Unpack(real6::Word(*this));
  if (p.significand == 0) return 0.0;
  // Exponents -128 to 126 are all within the normal range of a double.
  const auto field = static_cast<std::uint64_t>(p.exp2 + real6::kMantissaBits + 1023);
  const std::uint64_t m = p.significand & real6::kMantissaMask;
  return std::bit_cast<double>((p.negative ? std::uint64_t{1} << 63 : 0) | (field << 52) |
                               (m << (52 - real6::kMantissaBits)));
}

Real6 MaxReal6() { return real6::FromWord(Largest(false)); }

namespace real6 {

// The operations work on the exact integer significands and round once.
std::uint64_t Sum(std::uint64_t a, std::uint64_t b) {
  Parts x = Unpack(a);
  Parts y = Unpack(b);
  if (y.significand == 0) return x.significand == 0 ? 0 : a;
  if (x.significand == 0) return b;
  if (x.exp2 < y.exp2) std::swap(x, y);
  const int diff = x.exp2 - y.exp2;
  if (diff <= 23) {
    // Aligned, the larger significand has at most 63 bits: the sum fits in 64.
    const std::uint64_t big = x.significand << diff;
    if (x.negative == y.negative) return Round64(x.negative, big + y.significand, y.exp2, 0);
    if (big >= y.significand) return Round64(x.negative, big - y.significand, y.exp2, 0);
    return Round64(y.negative, y.significand - big, y.exp2, 0);
  }
  // Far apart, the smaller operand is below a quarter unit of the larger's last place.
  if (diff > 64) return Round64(x.negative, x.significand, x.exp2, 0);
  const u128 big = u128{x.significand} << diff;  // the larger, by 2^24 or more
  if (x.negative == y.negative) return Round128(x.negative, big + y.significand, y.exp2);
  return Round128(x.negative, big - y.significand, y.exp2);
}

std::uint64_t Product(std::uint64_t a, std::uint64_t b) {
  const Parts x = Unpack(a);
  const Parts y = Unpack(b);
  if (x.significand == 0 || y.significand == 0) return 0;
  return Round128(x.negative != y.negative, u128{x.significand} * y.significand, x.exp2 + y.exp2);
}

std::uint64_t Quotient(std::uint64_t a, std::uint64_t b) {
  const Parts x = Unpack(a);
  const Parts y = Unpack(b);
  if (y.significand == 0) return x.significand == 0 ? 0 : Largest(x.negative);
  if (x.significand == 0) return 0;
  // A quotient of 63 or 64 bits, and whether the remainder leaves something beyond it.
  const u128 num = u128{x.significand} << 63;
  const auto q = static_cast<std::uint64_t>(num / y.significand);
  const bool inexact = num % y.significand != 0;
  return Round64(x.negative != y.negative, q, x.exp2 - y.exp2 - 63, inexact ? 1 : 0);
}

}  // namespace real6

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
