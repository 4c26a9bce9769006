#pragma once
// The inside of a Real6 for the number routines (real6.cpp, bcd.cpp, numtext.cpp): a value
// taken apart into sign, integer significand and power of two, and built back from an exact
// result, rounded once to the nearest Real6. Values travel as the 48-bit numbers of
// real6::Word. Kept inline, as these run for every amount of every record.
#include <bit>
#include <cstdint>

#include "common/real6.h"

namespace orv::real6 {

inline constexpr int kBias = 129;
inline constexpr int kMantissaBits = 39;  // stored bits, below the hidden leading 1
inline constexpr std::uint64_t kHidden = std::uint64_t{1} << kMantissaBits;
inline constexpr std::uint64_t kMantissaMask = kHidden - 1;
// |value| = significand x 2^(biased exponent - kScale), significand from 2^39 to 2^40 - 1.
inline constexpr int kScale = kBias + kMantissaBits;

// A Real6 taken apart.
struct Parts {
  bool negative;
  std::uint64_t significand;  // 0 for the value 0
  int exp2;                   // |value| = significand x 2^exp2
};

inline Parts Unpack(std::uint64_t w) {
  const int biased = static_cast<int>(w & 0xFF);
  if (biased == 0) return Parts{false, 0, 0};
  return Parts{(w & kSignBit) != 0, kHidden | ((w >> 8) & kMantissaMask), biased - kScale};
}

inline std::uint64_t Make(bool negative, std::uint64_t significand, int biased_exponent) {
  return static_cast<std::uint64_t>(biased_exponent) | ((significand & kMantissaMask) << 8) |
         (negative ? kSignBit : 0);
}

inline std::uint64_t Largest(bool negative) { return Make(negative, kHidden | kMantissaMask, 255); }

// The Real6 nearest to sig x 2^exp2 + d (ties to even), where d is 0 or a number of sign dir
// smaller than 2^exp2; sig 0 gives 0. When dir is not 0, sig has more than 40 bits. Above the
// largest Real6 the result is the largest, below the smallest it is 0.
inline std::uint64_t Round64(bool negative, std::uint64_t sig, int exp2, int dir) {
  if (sig == 0) return 0;
  const int length = 64 - std::countl_zero(sig);
  std::uint64_t keep = 0;
  if (length > 40) {
    const int shift = length - 40;
    keep = sig >> shift;
    const std::uint64_t rest = sig & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (dir > 0 || (dir == 0 && (keep & 1) != 0)))) ++keep;
    exp2 += shift;
    if (keep == (kHidden << 1)) {
      keep = kHidden;
      ++exp2;
    }
  } else {
    keep = sig << (40 - length);
    exp2 -= 40 - length;
  }
  const int biased = exp2 + kScale;
  if (biased > 255) return Largest(negative);
  if (biased < 1) return 0;
  return Make(negative, keep, biased);
}

// The Real6 nearest to n x 2^exp2 / 10^k, for k from 0 to 6, rounded once (ties to even).
inline std::uint64_t QuotientByPowerOfTen(bool negative, std::uint64_t n, int exp2, int k) {
  if (n == 0) return 0;
  const int s = std::countl_zero(n);
  const std::uint64_t num = n << s;  // top bit set: a quotient of 43 bits or more
  // Each divisor a constant, so that the division is a multiplication.
  auto by = [&]<std::uint64_t kDivisor>() {
    return Round64(negative, num / kDivisor, exp2 - s, num % kDivisor != 0 ? 1 : 0);
  };
  switch (k) {
    case 0:
      return Round64(negative, num, exp2 - s, 0);
    case 1:
      return by.template operator()<10>();
    case 2:
      return by.template operator()<100>();
    case 3:
      return by.template operator()<1000>();
    case 4:
      return by.template operator()<10000>();
    case 5:
      return by.template operator()<100000>();
    default:
      return by.template operator()<1000000>();
  }
}

// The Real6 nearest to the whole number n (exact below 2^40).
inline std::uint64_t FromWhole(bool negative, std::uint64_t n) {
  return Round64(negative, n, 0, 0);
}

}  // namespace orv::real6
