#pragma once
// Writing packed-decimal numbers, as the old files hold them: for the sample data sets
// and the test fixtures, which build old records from field values.
#include <array>
#include <cstdint>
#include <string_view>

namespace orv {

using Bcd10Bytes = std::array<std::uint8_t, 10>;

// The 10-byte packed-decimal form of a decimal text ("-1234.56", "0", "1E3" is not
// accepted): sign, up to 18 significant digits. Zero is ten zero bytes. A text that
// is not a plain decimal number gives zero.
Bcd10Bytes EncodeBcd(std::string_view decimal);
// The same for a whole number of cents (123456 -> 1234.56).
Bcd10Bytes EncodeBcdCents(std::int64_t cents);
// The same for a whole number.
Bcd10Bytes EncodeBcdWhole(std::int64_t n);

}  // namespace orv
