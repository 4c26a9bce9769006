#pragma once
// Numbers as text: the two-decimal text form of a Real6 and the reading of numbers from text.
//
// The text form is fixed-point with exactly two decimals, without leading blanks, and without the
// decimals when both are 0 (1234.5 gives "1234.50", 1234 gives "1234", -5 gives "-5"). The two
// decimals are the exact value of the Real6 rounded to the nearest cent, a value exactly halfway
// between two cents rounding away from zero.
//
// A number in text is an optional sign, digits, an optional point followed by optional digits,
// and an optional exponent (e or E, optional sign, digits); it is read as the Real6 nearest to
// its exact decimal value. Text that is not a number gives 0, without a message.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/real6.h"

namespace orv {

// Short forms: the first 12 characters are looked at; leading blanks are skipped and the text ends
// at the next blank ("  12.5 kg" is 12.5).
Real6 TextToReal(std::string_view text);
// At most 12 characters: a longer text form keeps only its first 12 (dropping decimals or digits).
std::string RealToText(Real6 x);

// Long forms (up to 58 characters of result): the parse trims every character with a code of 32 or
// less from both ends and then needs the whole rest to be a number.
std::string RealToTextLong(Real6 x);
Real6 TextToRealLong(std::string_view text);

// The number rounded to two decimals: TextToReal, RealToText, TextToReal.
Real6 TextToAmount(std::string_view text);

// TextToAmount rounded to the nearest whole number (an exact half away from zero), as an Int16:
// a rounded value that fits in 32 bits but not in 16 keeps its low 16 bits. A rounded value that
// does not fit in 32 bits is not a valid whole number: the result is 0 and *fits (when given) is
// set to false; otherwise *fits is set to true.
std::int16_t TextToWhole(std::string_view text, bool* fits = nullptr);

// x x 100 and x / 100, each read back from its long text form: rounded to two decimals.
namespace real6 {
std::uint64_t ToCentsWord(std::uint64_t x);  // as real6::Word
std::uint64_t CentsToAmountWord(std::uint64_t x);
}  // namespace real6
inline Real6 ToCents(Real6 x) { return real6::FromWord(real6::ToCentsWord(real6::Word(x))); }
inline Real6 CentsToAmount(Real6 x) {
  return real6::FromWord(real6::CentsToAmountWord(real6::Word(x)));
}

// The first 79 characters of text without the blanks (code 32) at their end.
std::string TrimRight(std::string_view text);

}  // namespace orv
