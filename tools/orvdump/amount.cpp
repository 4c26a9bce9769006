#include "tools/orvdump/amount.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orv::dump {

namespace {

constexpr __int128 kTooLarge = static_cast<__int128>(1) << 120;

std::string WholeText(__int128 n) {
  if (n == 0) return "0";
  const bool negative = n < 0;
  unsigned __int128 u =
      negative ? -static_cast<unsigned __int128>(n) : static_cast<unsigned __int128>(n);
  std::string digits;
  while (u != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  }
  return negative ? "-" + digits : digits;
}

__int128 PowerOf10(int n) {
  __int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// m x 10^shift as a whole number, rounded (halves away from zero) when shift < 0.
Amount Scaled(__int128 m, int shift) {
  Amount a;
  if (shift >= 0) {
    for (int i = 0; i < shift; ++i) {
      if (m > kTooLarge / 10 || m < -kTooLarge / 10) {
        a.overflow = true;
        return a;
      }
      m *= 10;
    }
    a.cents = m;
    return a;
  }
  if (-shift > 36) {
    a.inexact = m != 0;
    return a;
  }
  const __int128 div = PowerOf10(-shift);
  __int128 q = m / div;
  const __int128 rem = m % div;
  if (rem != 0) {
    a.inexact = true;
    const __int128 twice = rem < 0 ? -2 * rem : 2 * rem;
    if (twice >= div) q += m < 0 ? -1 : 1;
  }
  a.cents = q;
  return a;
}

// A double that holds a whole number as __int128, rounded to the nearest whole number
// (halves away from zero); inexact when the value lies further than the Real6's own
// precision from a whole number.
Amount WholeOfDouble(double v, bool tolerant) {
  Amount a;
  if (!std::isfinite(v) || std::fabs(v) >= 1e36) {
    a.overflow = true;
    return a;
  }
  const double r = std::round(v);
  const double off = std::fabs(v - r);
  a.inexact = tolerant ? off > std::max(1e-6, std::fabs(r) * 1e-9) : off != 0;
  a.cents = static_cast<__int128>(r);
  return a;
}

}  // namespace

Decimal DecimalOfBcd(const std::uint8_t* b) {
  Decimal d;
  if (b[0] == 0) return d;
  const bool negative = (b[0] & 0x80) != 0;
  const int e = b[0] & 0x7F;
  if (e > 101) {
    d.mantissa = negative ? -1 : 1;
    d.exponent = 38;
    return d;
  }
  __int128 m = 0;
  for (int i = 9; i >= 1; --i) m = m * 100 + (b[i] >> 4) * 10 + (b[i] & 0x0F);
  // 0.d1 d2 ... d18 x 10^(e - 63)
  d.exponent = e - 63 - 18;
  if (m == 0) d.exponent = 0;
  while (m != 0 && m % 10 == 0) {
    m /= 10;
    ++d.exponent;
  }
  d.mantissa = negative ? -m : m;
  return d;
}

std::string DecimalText(const Decimal& d) {
  if (d.mantissa == 0) return "0";
  std::string digits = WholeText(d.mantissa < 0 ? -d.mantissa : d.mantissa);
  const std::string sign = d.mantissa < 0 ? "-" : "";
  if (d.exponent >= 0)
    return sign + digits + std::string(static_cast<std::size_t>(d.exponent), '0');
  const std::size_t decimals = static_cast<std::size_t>(-d.exponent);
  if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
  std::string text =
      digits.substr(0, digits.size() - decimals) + "." + digits.substr(digits.size() - decimals);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return sign + text;
}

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
  d.exponent = std::atoi(s.c_str() + epos + 1) - fraction_digits;
  if (negative) d.mantissa = -d.mantissa;
  return DecimalText(d);
}

Amount& Amount::operator+=(const Amount& o) {
  cents += o.cents;
  inexact = inexact || o.inexact;
  overflow = overflow || o.overflow || cents > kTooLarge || cents < -kTooLarge;
  return *this;
}

Amount CentsOfBcd(const std::uint8_t* bcd10) {
  const Decimal d = DecimalOfBcd(bcd10);
  return Scaled(d.mantissa, d.exponent + 2);
}

Amount CentsOfReal6(const Real6& r) { return WholeOfDouble(r.ToDouble(), false); }

// A Real6 has 40 bits of mantissa, so its value times 100 is exact in a double; an
// amount in currency units is the Real6 nearest to a number of cents / 100, which lies
// within the Real6's precision of that number of cents.
Amount CentsOfReal6Units(const Real6& r) { return WholeOfDouble(r.ToDouble() * 100.0, true); }

Amount Count(std::int64_t n) {
  Amount a;
  a.cents = n;
  return a;
}

std::string MoneyText(__int128 cents) {
  const bool negative = cents < 0;
  const __int128 u = negative ? -cents : cents;
  std::string frac = WholeText(u % 100);
  if (frac.size() < 2) frac.insert(0, 1, '0');
  return (negative ? "-" : "") + WholeText(u / 100) + "." + frac;
}

std::string CountText(__int128 n) { return WholeText(n); }

}  // namespace orv::dump
