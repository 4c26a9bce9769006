#include "common/numtext.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace orv {

namespace {

constexpr std::size_t kShortLength = 12;
constexpr std::size_t kLongLength = 58;
constexpr std::size_t kTrimLength = 79;

// significand x 2^-shift (a significand of 40 bits, shift above 0) rounded to the nearest cent, a
// half cent away from zero, in cents.
std::uint64_t FractionCents(std::uint64_t significand, int shift) {
  if (shift >= 64) return 0;
  const std::uint64_t scaled = significand * 100;  // below 2^47
  std::uint64_t cents = scaled >> shift;
  const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
  if (rest >= (std::uint64_t{1} << (shift - 1))) ++cents;
  return cents;
}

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
      p = std::to_chars(p, end, significand << exp2).ptr;
    } else {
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

// The text form limited to max_length characters, without ".00".
std::string TextForm(Real6 x, std::size_t max_length) {
  char buf[48];
  std::size_t n = FormatTwoDecimals(x, buf);
  if (n > max_length) n = max_length;
  const void* found = std::memchr(buf, '.', n);
  if (found != nullptr) {
    const auto point = static_cast<std::size_t>(static_cast<const char*>(found) - buf);
    if (point + 2 < n && buf[point + 1] == '0' && buf[point + 2] == '0') n = point;
  }
  return std::string(buf, n);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number in text, taken apart.
struct Decimal {
  std::string_view integer;   // digits before the point
  std::string_view fraction;  // digits after the point
  long exponent = 0;          // the exponent part, clamped far outside the range of a double
};

// Checks the syntax of an unsigned number; fills d.
bool Split(std::string_view s, Decimal& d) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && IsDigit(s[i])) ++i;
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
      if (value < 100000000) value = value * 10 + (s[i] - '0');
      ++i;
    }
    if (i == start) return false;
    d.exponent = negative ? -value : value;
  }
  return i == n;
}

// Significant digits of d and the power of ten of the first; digits is empty for the value 0.
void Normalize(const Decimal& d, std::string& digits, long& power) {
  digits.assign(d.integer);
  digits.append(d.fraction);
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    digits.clear();
    power = 0;
    return;
  }
  power = static_cast<long>(d.integer.size()) - 1 - static_cast<long>(lead) + d.exponent;
  digits.erase(0, lead);
  digits.erase(digits.find_last_not_of('0') + 1);
}

// Sign of (the exact value of d) - v for a double v from 2^-130 to 2^129 that was read from d
// (so d is not 0).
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
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  v_power);
  if (power != v_power) return power > v_power ? 1 : -1;
  const int c = digits.compare(v_digits);
  return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

// Reads a whole text as a number; false if it is not one.
bool ParseNumber(std::string_view s, Real6& out) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  Decimal d;
  if (!Split(s, d)) return false;
  double v = 0.0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    std::string digits;
    long power = 0;
    Normalize(d, digits, power);
    out = power > 0 ? MaxReal6() : Real6{};
    if (negative) out = -out;
    return true;
  }
  if (res.ec != std::errc{} || res.ptr != s.data() + s.size()) return false;
  // v is the double nearest to the text. Rounding it to a Real6 gives the Real6 nearest to the
  // text unless v lies exactly halfway between two Real6 values; then the exact text decides.
  int residual = 0;
  if (v >= 0x1p-130 && v <= 0x1p129 && (std::bit_cast<std::uint64_t>(v) & 0x1FFF) == 0x1000) {
    residual = CompareExact(d, v);  // the 13 bits below a Real6's 40 are exactly one half
  }
  out = RoundToReal6(negative ? -v : v, negative ? -residual : residual);
  return true;
}

Real6 ParseOrZero(std::string_view s) {
  Real6 r;
  if (!ParseNumber(s, r)) return Real6{};
  return r;
}

// y read back from its text form, when its whole number of cents is below `cents_limit`: the form
// is y rounded to the nearest cent, and reading it gives the Real6 nearest to that decimal, the
// double nearest to it rounded to a Real6 unless it lies exactly halfway between two. Dividing
// the whole number of cents by 100 gives that same double (a division is rounded once, as the
// reading is), so the text need not be written and read. False (out untouched) for a halfway
// value and for a longer form.
bool ReadBackFromCents(Real6 y, std::uint64_t cents_limit, Real6& out) {
  if (y.IsZero()) {
    out = Real6{};
    return true;
  }
  std::uint64_t significand = y.bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) significand = (significand << 8) | y.bytes[i];
  significand |= std::uint64_t{1} << 39;
  const int exp2 = y.bytes[0] - 129 - 39;
  std::uint64_t cents = cents_limit;
  if (exp2 < 0) {
    cents = FractionCents(significand, -exp2);
  } else if (exp2 <= 23 && (significand << exp2) < cents_limit / 100) {
    cents = (significand << exp2) * 100;
  }
  if (cents >= cents_limit) return false;
  if (cents == 0) {
    out = Real6{};  // "0" or "-0": both read as 0
    return true;
  }
  const double v = static_cast<double>(cents) / 100.0;
  if ((std::bit_cast<std::uint64_t>(v) & 0x1FFF) == 0x1000) return false;
  out = RoundToReal6(y.IsNegative() ? -v : v, 0);
  return true;
}

// y read back from its long text form (whose cents are exact in a double below 2^53).
Real6 ThroughLongText(Real6 y) {
  Real6 r;
  if (ReadBackFromCents(y, std::uint64_t{1} << 53, r)) return r;
  return TextToRealLong(RealToTextLong(y));
}

}  // namespace

Real6 TextToReal(std::string_view text) {
  text = text.substr(0, kShortLength);
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return Real6{};
  text.remove_prefix(start);
  text = text.substr(0, text.find(' '));
  return ParseOrZero(text);
}

std::string RealToText(Real6 x) { return TextForm(x, kShortLength); }

std::string RealToTextLong(Real6 x) { return TextForm(x, kLongLength); }

Real6 TextToRealLong(std::string_view text) {
  auto is_space = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return ParseOrZero(text);
}

Real6 TextToAmount(std::string_view text) {
  const Real6 y = TextToReal(text);
  // Below 10^9 cents the short form has at most 11 characters, so it is read whole.
  Real6 r;
  if (ReadBackFromCents(y, 1'000'000'000, r)) return r;
  return TextToReal(RealToText(y));
}

std::int16_t TextToWhole(std::string_view text, bool* fits) {
  const double rounded = std::round(TextToAmount(text).ToDouble());  // a half away from zero
  const bool ok = rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
                  rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
  if (fits != nullptr) *fits = ok;
  if (!ok) return 0;
  const auto whole = static_cast<std::int32_t>(rounded);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole)));
}

Real6 ToCents(Real6 x) {
  static const Real6 kHundred = Real6::FromDouble(100.0);
  return ThroughLongText(x * kHundred);
}

Real6 CentsToAmount(Real6 x) {
  static const Real6 kHundred = Real6::FromDouble(100.0);
  return ThroughLongText(x / kHundred);
}

std::string TrimRight(std::string_view text) {
  text = text.substr(0, kTrimLength);
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view{}
                                                    : text.substr(0, last + 1));
}

}  // namespace orv
