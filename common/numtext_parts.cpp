/*
 * Writes a Real6 as two-decimal text and takes number text apart for exact comparison with a
 * double. Writing goes from TextForm through FormatTwoDecimals to FractionCents, in integers
 * wherever the value may have a fraction, so a half cent is seen exactly. Reading starts with
 * Split, whose Decimal holds views into the caller's text, so that text must outlive it. Normalize
 * and CompareExact rely on a Decimal that Split has accepted.
 */
#include "common/numtext_parts.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace orv::numtext {

std::uint64_t FractionCents(std::uint64_t significand, int shift) {
  // The scaled value is below 2^47, so here it is far less than half a cent; shifting a 64-bit
  // number by 64 or more would also be undefined.
  if (shift >= 64) return 0;
  const std::uint64_t scaled = significand * 100;  // below 2^47
  std::uint64_t cents = scaled >> shift;
  const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
  // For 0.125 the significand is 2^39 and the shift 42: cents is 12, rest is exactly 2^41, the
  // half, and the result is 13.
  if (rest >= (std::uint64_t{1} << (shift - 1))) ++cents;
  return cents;
}

namespace {

// Writes x with exactly two decimals into buf (room for 48 characters): the exact value of x
// rounded to the nearest cent, a half cent away from zero. Negative values keep their sign even
// when they round to 0.00, as fixed-point formatting does. Returns the length.
std::size_t FormatTwoDecimals(Real6 x, char* buf) {
  char* p = buf;
  if (x.IsZero()) {
    std::memcpy(p, "0.00", 4);
    return 4;
  }
  if (x.IsNegative()) *p++ = '-';
  std::uint64_t significand = x.bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) significand = (significand << 8) | x.bytes[i];
  significand |= std::uint64_t{1} << 39;
  const int exp2 = x.bytes[0] - 129 - 39;  // |x| = significand x 2^exp2
  char* const end = buf + 48;
  if (exp2 >= 0) {
    // A whole number.
    if (exp2 <= 23) {
      // 40 bits shifted by at most 23 still fit in 64.
      p = std::to_chars(p, end, significand << exp2).ptr;
    } else {
      // The double is exact, and the largest value has 39 digits, so sign and ".00" still fit in
      // the buffer.
      p = std::to_chars(p, end, std::fabs(x.ToDouble()), std::chars_format::fixed, 0).ptr;
    }
    std::memcpy(p, ".00", 3);
    return static_cast<std::size_t>(p + 3 - buf);
  }
  const std::uint64_t cents = FractionCents(significand, -exp2);
  p = std::to_chars(p, end, cents / 100).ptr;
  const auto fraction = static_cast<unsigned>(cents % 100);
  p[0] = '.';
  p[1] = static_cast<char>('0' + fraction / 10);
  p[2] = static_cast<char>('0' + fraction % 10);
  return static_cast<std::size_t>(p + 3 - buf);
}

}  // namespace

std::string TextForm(Real6 x, std::size_t max_length) {
  char buf[48];
  std::size_t n = FormatTwoDecimals(x, buf);
  // The cut comes before the search for ".00", which is dropped only if it survives whole: at 12
  // characters, 1234567890 gives "1234567890.0".
  if (n > max_length) n = max_length;
  const void* found = std::memchr(buf, '.', n);
  if (found != nullptr) {
    const auto point = static_cast<std::size_t>(static_cast<const char*>(found) - buf);
    if (point + 2 < n && buf[point + 1] == '0' && buf[point + 2] == '0') n = point;
  }
  return std::string(buf, n);
}

bool Split(std::string_view s, Decimal& d) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && IsDigit(s[i])) ++i;
  // A digit is needed before the point: ".5" fails, while "5." passes with an empty fraction.
  if (i == 0) return false;
  d.integer = s.substr(0, i);
  if (i < n && s[i] == '.') {
    const std::size_t start = ++i;
    while (i < n && IsDigit(s[i])) ++i;
    d.fraction = s.substr(start, i - start);
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t start = i;
    long value = 0;
    while (i < n && IsDigit(s[i])) {
      // Further digits are consumed but not added, so value stays below 10^9 and cannot overflow a
      // 32-bit long.
      if (value < 100000000) value = value * 10 + (s[i] - '0');
      ++i;
    }
    if (i == start) return false;
    d.exponent = negative ? -value : value;
  }
  return i == n;
}

void Normalize(const Decimal& d, std::string& digits, long& power) {
  digits.assign(d.integer);
  digits.append(d.fraction);
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    digits.clear();
    power = 0;
    return;
  }
  // For "0.0125" the joined digits are "00125" and lead is 2, so power is 1 - 1 - 2 = -2 and
  // digits ends as "125".
  power = static_cast<long>(d.integer.size()) - 1 - static_cast<long>(lead) + d.exponent;
  digits.erase(0, lead);
  digits.erase(digits.find_last_not_of('0') + 1);
}

int CompareExact(const Decimal& d, double v) {
  std::string digits;
  long power = 0;
  Normalize(d, digits, power);
  // The exact decimal expansion of v: a double in the range of Real6 has fewer than 200
  // significant digits.
  char buf[256];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 200);
  const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = text.find('e');
  std::string v_digits;
  v_digits += text[0];
  v_digits.append(text.substr(2, e - 2));
  v_digits.erase(v_digits.find_last_not_of('0') + 1);
  long v_power = 0;
  // from_chars does not accept a plus sign, so it is skipped.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  v_power);
  if (power != v_power) return power > v_power ? 1 : -1;
  // With equal powers and no trailing zeros, text order is numeric order: "125" sorts before
  // "1251".
  const int c = digits.compare(v_digits);
  return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

}  // namespace orv::numtext
