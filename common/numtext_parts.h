#pragma once
// The pieces of the text forms of numbers (numtext.cpp) that the reference routines
// (tests/support/number_reference.cpp) share with them: the two-decimal writing of a Real6 and the
// syntax and exact comparison of a number in text.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/real6.h"

namespace orv::numtext {

inline constexpr std::size_t kShortLength = 12;
inline constexpr std::size_t kLongLength = 58;

// significand x 2^-shift (a significand of 40 bits, shift above 0) rounded to the nearest cent, a
// half cent away from zero, in cents.
std::uint64_t FractionCents(std::uint64_t significand, int shift);

// The text form of x limited to max_length characters: x with exactly two decimals (its exact
// value rounded to the nearest cent, a half cent away from zero; a negative value keeps its sign
// even when it rounds to 0.00), without ".00".
std::string TextForm(Real6 x, std::size_t max_length);

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number in text, taken apart.
struct Decimal {
  std::string_view integer;   // digits before the point
  std::string_view fraction;  // digits after the point
  long exponent = 0;          // the exponent part, clamped far outside the range of a double
};

// Checks the syntax of an unsigned number; fills d.
bool Split(std::string_view s, Decimal& d);

// Significant digits of d and the power of ten of the first; digits is empty for the value 0.
void Normalize(const Decimal& d, std::string& digits, long& power);

// Sign of (the exact value of d) - v for a double v from 2^-130 to 2^129 that was read from d
// (so d is not 0).
int CompareExact(const Decimal& d, double v);

}  // namespace orv::numtext
