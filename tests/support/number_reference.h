#pragma once
// The number routines as they were before the integer fast paths: the Real6 arithmetic,
// BcdToReal, the readings of numbers from text and the scaling to and from cents, kept
// unchanged as the reference that the faster routines of real6.h, bcd.h and numtext.h must
// match byte for byte. (The writing of the text forms did not change; both use the one in
// numtext_parts.h.) Nothing in the programs calls these; the differential test and the
// number benchmarks do.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/real6.h"

namespace orv::reference {

Real6 RoundToReal6(double value, int residual_sign);
Real6 FromDouble(double v);
double ToDouble(Real6 x);
Real6 Negate(Real6 x);

Real6 Add(Real6 a, Real6 b);
Real6 Subtract(Real6 a, Real6 b);
Real6 Multiply(Real6 a, Real6 b);
Real6 Divide(Real6 a, Real6 b);

Real6 PowerOfTen(int n);
Real6 BcdToReal(const std::uint8_t* bcd10);

Real6 TextToReal(std::string_view text);
Real6 TextToRealLong(std::string_view text);
Real6 TextToAmount(std::string_view text);
std::int16_t TextToWhole(std::string_view text, bool* fits = nullptr);
Real6 ToCents(Real6 x);
Real6 CentsToAmount(Real6 x);

}  // namespace orv::reference
