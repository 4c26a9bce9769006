/*
 * Builds ten-byte packed decimals from text, noting where the point falls and storing digit pairs
 * from byte 9 down; the integer entry points write their number as text and share that path.
 */
#include "common/bcd_encode.h"

#include <string>

namespace orv {

Bcd10Bytes EncodeBcd(std::string_view t) {
  Bcd10Bytes b{};
  bool neg = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    neg = t[0] == '-';
    t.remove_prefix(1);
  }
  std::string digits;
  int point = -1;
  for (char c : t) {
    if (c == '.' && point < 0) {
      point = static_cast<int>(digits.size());
    } else if (c >= '0' && c <= '9') {
      digits += c;
    } else {
      return Bcd10Bytes{};
    }
  }
  if (point < 0) point = static_cast<int>(digits.size());
  // Strip leading zeros; the value is 0.d1 d2 ... x 10^(point).
  std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) return Bcd10Bytes{};
  digits.erase(0, lead);
  // For "0.05" the digits are 005 and point is 1; dropping two zeros leaves 5 and point -1, that
  // is 0.5 x 10^-1.
  point -= static_cast<int>(lead);
  std::size_t last = digits.find_last_not_of('0');
  digits.erase(last + 1);
  // Digits past the eighteenth are cut off, not rounded.
  if (digits.size() > 18) digits.resize(18);
  digits.resize(18, '0');
  int e = point + 63;
  // A biased exponent of 0 would make a positive number read as zero, and one above 127 would
  // spill into the sign bit.
  if (e < 1 || e > 127) return Bcd10Bytes{};
  b[0] = static_cast<std::uint8_t>(e | (neg ? 0x80 : 0));
  for (int k = 0; k < 9; ++k) {
    int hi = digits[2 * k] - '0', lo = digits[2 * k + 1] - '0';
    b[9 - k] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return b;
}

Bcd10Bytes EncodeBcdCents(std::int64_t cents) {
  bool neg = cents < 0;
  std::uint64_t u = neg ? static_cast<std::uint64_t>(-cents) : static_cast<std::uint64_t>(cents);
  std::string s = std::to_string(u / 100) + "." + (u % 100 < 10 ? "0" : "") + std::to_string(u % 100);
  return EncodeBcd((neg ? "-" : "") + s);
}

Bcd10Bytes EncodeBcdWhole(std::int64_t n) { return EncodeBcd(std::to_string(n)); }

}  // namespace orv
