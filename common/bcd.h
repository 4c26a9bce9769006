#pragma once
// Bcd10: the 10-byte packed-decimal number of the old files.
//
// Byte 0: bit 7 the sign (1 = negative), bits 0 to 6 the decimal exponent E biased by 63; a whole
// byte of 0 means the value 0. Bytes 1 to 9: eighteen BCD digits, two per byte, high nibble
// first; byte 9 holds the two most significant digits. Value = +-0.d1 d2 ... d18 x 10^(E - 63).
#include <cstdint>

#include "common/real6.h"

namespace orv {

inline constexpr int kBcd10Size = 10;

namespace real6 {  // the routines below, on the 48-bit form of real6::Word
std::uint64_t BcdToRealWord(const std::uint8_t* bcd10);
std::uint64_t BcdToCentsWord(const std::uint8_t* bcd10);
}  // namespace real6

// The Real6 of a Bcd10 (10 bytes at bcd10), built digit pair by digit pair in Real6 arithmetic
// and scaled by PowerOfTen. An exponent E above 101 gives +-1.0E38; never fails.
inline Real6 BcdToReal(const std::uint8_t* bcd10) {
  return real6::FromWord(real6::BcdToRealWord(bcd10));
}

// ToCents(BcdToReal(bcd10)), byte for byte: an amount of an old record in cents. An amount of
// whole cents below 2^31 gives that whole number straight from its digits.
inline Real6 BcdToCents(const std::uint8_t* bcd10) {
  return real6::FromWord(real6::BcdToCentsWord(bcd10));
}

// 10^n for n from 0 to 31, as the product of the Real6 powers 10, 100, 10^4, 10^8 and 10^16 that
// the set bits 0 to 4 of n select (higher bits are not looked at).
Real6 PowerOfTen(int n);

}  // namespace orv
