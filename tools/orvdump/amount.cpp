/*
 * Tries one significant digit more at a time until the text converts back to the same Real6, then
 * splits the scientific notation into an integer mantissa and a power of ten for DecimalText.
 */
#include "tools/orvdump/amount.h"

#include <charconv>
#include <cstdlib>

namespace orv::dump {

std::string Real6Text(const Real6& r) {
  const double v = r.ToDouble();
  if (v == 0) return "0";
  char buf[64];
  std::to_chars_result res{};
  for (int precision = 1; precision <= 17; ++precision) {
    res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
    double back = 0;
    std::from_chars(buf, res.ptr, back);
    if (Real6::FromDouble(back).ToDouble() == v) break;
  }
  // d.ddde+X as an exact decimal without an exponent.
  const std::string s(buf, res.ptr);
  const std::size_t epos = s.find('e');
  Decimal d;
  int fraction_digits = 0;
  bool after_point = false;
  bool negative = false;
  for (std::size_t i = 0; i < epos; ++i) {
    const char c = s[i];
    if (c == '-') {
      negative = true;
    } else if (c == '.') {
      after_point = true;
    } else {
      d.mantissa = d.mantissa * 10 + (c - '0');
      if (after_point) ++fraction_digits;
    }
  }
  // For 1.234e+02 the mantissa is 1234 with three fraction digits, so the exponent is 2 - 3 = -1,
  // which gives 123.4.
  d.exponent = std::atoi(s.c_str() + epos + 1) - fraction_digits;
  if (negative) d.mantissa = -d.mantissa;
  return DecimalText(d);
}

}  // namespace orv::dump
