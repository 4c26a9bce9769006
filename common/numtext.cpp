#include "common/numtext.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "common/numtext_parts.h"
#include "common/real6_parts.h"

namespace orv {

namespace {

using numtext::CompareExact;
using numtext::Decimal;
using numtext::FractionCents;
using numtext::IsDigit;
using numtext::kLongLength;
using numtext::kShortLength;
using numtext::Normalize;
using numtext::Split;
using numtext::TextForm;

constexpr std::size_t kTrimLength = 79;

// An unsigned number of digits with an optional point and fraction, of at most 19 digits
// with at most 6 after the point, read as the whole number of its digits divided by a power of
// ten: the Real6 nearest to it, rounded once. False (out untouched) for any other text, which
// the general reading takes.
bool ParsePlain(std::string_view s, bool negative, std::uint64_t& out) {
  std::uint64_t digits = 0;
  int count = 0;
  int decimals = 0;
  std::size_t i = 0;
  const std::size_t n = s.size();
  for (; i < n && IsDigit(s[i]); ++i, ++count)
    digits = digits * 10 + static_cast<unsigned>(s[i] - '0');
  if (i == 0) return false;
  if (i < n && s[i] == '.') {
    for (++i; i < n && IsDigit(s[i]); ++i, ++count, ++decimals)
      digits = digits * 10 + static_cast<unsigned>(s[i] - '0');
  }
  if (i != n || count > 19 || decimals > 6) return false;
  out = real6::QuotientByPowerOfTen(negative, digits, 0, decimals);
  return true;
}

// Reads a whole text as a number (a Real6 as real6::Word); false if it is not one.
bool ParseNumber(std::string_view s, std::uint64_t& out) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (ParsePlain(s, negative, out)) return true;
  Decimal d;
  if (!Split(s, d)) return false;
  double v = 0.0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    std::string digits;
    long power = 0;
    Normalize(d, digits, power);
    out = power > 0 ? real6::Word(negative ? -MaxReal6() : MaxReal6()) : 0;
    return true;
  }
  if (res.ec != std::errc{} || res.ptr != s.data() + s.size()) return false;
  // v is the double nearest to the text. Rounding it to a Real6 gives the Real6 nearest to the
  // text unless v lies exactly halfway between two Real6 values; then the exact text decides.
  int residual = 0;
  if (v >= 0x1p-130 && v <= 0x1p129 && (std::bit_cast<std::uint64_t>(v) & 0x1FFF) == 0x1000) {
    residual = CompareExact(d, v);  // the 13 bits below a Real6's 40 are exactly one half
  }
  out = real6::Word(RoundToReal6(negative ? -v : v, negative ? -residual : residual));
  return true;
}

std::uint64_t ParseOrZero(std::string_view s) {
  std::uint64_t r = 0;
  return ParseNumber(s, r) ? r : 0;
}

// y read back from its text form, when its whole number of cents is below `cents_limit`: the form
// is y rounded to the nearest cent, and reading it gives the Real6 nearest to that decimal
// (ties to even), which is the whole number of cents divided by 100 and rounded once. So the
// text need not be written and read. False (out untouched) for a longer form.
bool ReadBackFromCents(std::uint64_t y, std::uint64_t cents_limit, std::uint64_t& out) {
  const real6::Parts p = real6::Unpack(y);
  if (p.significand == 0) {
    out = 0;
    return true;
  }
  std::uint64_t cents = cents_limit;
  if (p.exp2 < 0) {
    cents = FractionCents(p.significand, -p.exp2);
  } else if (p.exp2 <= 23 && (p.significand << p.exp2) < cents_limit / 100) {
    cents = (p.significand << p.exp2) * 100;
  }
  if (cents >= cents_limit) return false;
  // "0" or "-0" both read as 0.
  out = real6::QuotientByPowerOfTen(p.negative, cents, 0, 2);
  return true;
}

// y read back from its long text form (whose cents are exact in a double below 2^53).
std::uint64_t ThroughLongText(std::uint64_t y) {
  std::uint64_t r = 0;
  if (ReadBackFromCents(y, std::uint64_t{1} << 53, r)) return r;
  return real6::Word(TextToRealLong(RealToTextLong(real6::FromWord(y))));
}

// The short reading of TextToReal.
std::uint64_t TextToRealWord(std::string_view text) {
  text = text.substr(0, kShortLength);
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  return ParseOrZero(text.substr(0, text.find(' ')));
}

}  // namespace

Real6 TextToReal(std::string_view text) { return real6::FromWord(TextToRealWord(text)); }

std::string RealToText(Real6 x) { return TextForm(x, kShortLength); }

std::string RealToTextLong(Real6 x) { return TextForm(x, kLongLength); }

Real6 TextToRealLong(std::string_view text) {
  auto is_space = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return real6::FromWord(ParseOrZero(text));
}

Real6 TextToAmount(std::string_view text) {
  const std::uint64_t y = TextToRealWord(text);
  // Below 10^9 cents the short form has at most 11 characters, so it is read whole.
  std::uint64_t r = 0;
  if (ReadBackFromCents(y, 1'000'000'000, r)) return real6::FromWord(r);
  return TextToReal(RealToText(real6::FromWord(y)));
}

std::int16_t TextToWhole(std::string_view text, bool* fits) {
  // Blanks, or up to 9 digits alone between them (the parts of a date text), are the whole
  // number they read as: below 10^9 it is exact, two decimals leave it so, and it fits.
  std::string_view s = text.substr(0, kShortLength);
  const std::size_t start = s.find_first_not_of(' ');
  s = start == std::string_view::npos ? std::string_view{} : s.substr(start);
  s = s.substr(0, s.find(' '));
  if (s.size() <= 9 && std::all_of(s.begin(), s.end(), IsDigit)) {
    std::uint32_t n = 0;
    for (const char c : s) n = n * 10 + static_cast<std::uint32_t>(c - '0');
    if (fits != nullptr) *fits = true;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n));
  }
  const double rounded = std::round(TextToAmount(text).ToDouble());  // a half away from zero
  const bool ok = rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
                  rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
  if (fits != nullptr) *fits = ok;
  if (!ok) return 0;
  const auto whole = static_cast<std::int32_t>(rounded);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole)));
}

std::uint64_t real6::ToCentsWord(std::uint64_t x) {
  // x x 100: the exact product has at most 47 bits, rounded once.
  const Parts p = Unpack(x);
  return ThroughLongText(Round64(p.negative, p.significand * 100, p.exp2, 0));
}

std::uint64_t real6::CentsToAmountWord(std::uint64_t x) {
  // x / 100, rounded once.
  const Parts p = Unpack(x);
  return ThroughLongText(QuotientByPowerOfTen(p.negative, p.significand, p.exp2, 2));
}

std::string TrimRight(std::string_view text) {
  text = text.substr(0, kTrimLength);
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view{}
                                                    : text.substr(0, last + 1));
}

}  // namespace orv
