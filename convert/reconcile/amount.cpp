#include "convert/reconcile/amount.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/real6_parts.h"

namespace orv::reconcile {

namespace {

constexpr __int128 kTooLarge = Amount::kTooLarge;

std::string WholeText(__int128 n) {
  if (n == 0) return "0";
  // Nearly every number of the report fits in 64 bits: written without 128-bit division.
  if (n >= std::numeric_limits<std::int64_t>::min() &&
      n <= std::numeric_limits<std::int64_t>::max()) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(n)).ptr;
    return std::string(buf, end);
  }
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

constexpr std::int64_t Power10(int n) { return n == 0 ? 1 : 10 * Power10(n - 1); }

// m / kDiv as a whole number, rounded (halves away from zero).
template <std::int64_t kDiv>
Amount Divided(std::int64_t m) {
  Amount a;
  std::int64_t q = m / kDiv;
  const std::int64_t rem = m % kDiv;
  if (rem != 0) {
    a.inexact = true;
    const std::int64_t r = rem < 0 ? -rem : rem;
    if (r >= kDiv - r) q += m < 0 ? -1 : 1;
  }
  a.cents = q;
  return a;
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
  // Most amounts fit 64 bits; a division by a constant power of ten is much cheaper
  // than one by a power chosen at run time, so each has its own case.
  constexpr __int128 kInt64 = static_cast<__int128>(1) << 62;
  if (-shift <= 18 && m < kInt64 && m > -kInt64) {
    const auto m64 = static_cast<std::int64_t>(m);
    switch (-shift) {
#define ORV_SCALED_CASE(N) \
  case N:                  \
    return Divided<Power10(N)>(m64);
      ORV_SCALED_CASE(1)
      ORV_SCALED_CASE(2)
      ORV_SCALED_CASE(3)
      ORV_SCALED_CASE(4)
      ORV_SCALED_CASE(5)
      ORV_SCALED_CASE(6)
      ORV_SCALED_CASE(7)
      ORV_SCALED_CASE(8)
      ORV_SCALED_CASE(9)
      ORV_SCALED_CASE(10)
      ORV_SCALED_CASE(11)
      ORV_SCALED_CASE(12)
      ORV_SCALED_CASE(13)
      ORV_SCALED_CASE(14)
      ORV_SCALED_CASE(15)
      ORV_SCALED_CASE(16)
      ORV_SCALED_CASE(17)
      ORV_SCALED_CASE(18)
#undef ORV_SCALED_CASE
    }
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
  a.cents = std::fabs(r) < 9e18 ? static_cast<__int128>(static_cast<std::int64_t>(r))
                                : static_cast<__int128>(r);
  return a;
}

// The digits of a packed-decimal number as a whole number and its power of ten:
// value = sign x digits x 10^exponent. Eighteen digits (a nibble above 9 counts with its
// value, as the conversion reads it) stay below 2^64. False for an exponent above the
// conversion's limit, taken as 10^38 with its sign (digits 1, exponent 38).
bool BcdDigits(const std::uint8_t* b, std::uint64_t* digits, int* exponent) {
  *digits = 0;
  *exponent = 0;
  if (b[0] == 0) return true;
  const int e = b[0] & 0x7F;
  if (e > 101) {
    *digits = 1;
    *exponent = 38;
    return false;
  }
  std::uint64_t m = 0;
  for (int i = 9; i >= 1; --i) m = m * 100 + (b[i] >> 4) * 10 + (b[i] & 0x0F);
  *digits = m;
  *exponent = e - 63 - 18;  // 0.d1 d2 ... d18 x 10^(e - 63)
  return true;
}

}  // namespace

Decimal DecimalOfBcd(const std::uint8_t* b) {
  Decimal d;
  std::uint64_t m = 0;
  if (!BcdDigits(b, &m, &d.exponent)) {
    d.mantissa = (b[0] & 0x80) ? -1 : 1;
    return d;
  }
  if (m == 0) d.exponent = 0;
  while (m != 0 && m % 10 == 0) {
    m /= 10;
    ++d.exponent;
  }
  d.mantissa = (b[0] & 0x80) ? -static_cast<__int128>(m) : static_cast<__int128>(m);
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

Amount CentsOfBcd(const std::uint8_t* bcd10) {
  if (bcd10[0] == 0) return {};
  std::uint64_t digits = 0;
  int exponent = 0;
  BcdDigits(bcd10, &digits, &exponent);
  const __int128 m = static_cast<__int128>(digits);
  return Scaled((bcd10[0] & 0x80) ? -m : m, exponent + 2);
}

Amount CentsOfReal6(const Real6& r) {
  // Nearly every amount is a whole number of cents well inside 64 bits: taken straight
  // from the significand and its power of two, it is the same number the double holds,
  // without the double. Any other value goes the double's way.
  const real6::Parts p = real6::Unpack(real6::Word(r));
  if (p.significand == 0) return {};
  std::int64_t whole = -1;
  if (p.exp2 <= 0 && p.exp2 > -real6::kMantissaBits) {
    const std::uint64_t below = (std::uint64_t{1} << -p.exp2) - 1;
    if ((p.significand & below) == 0) whole = static_cast<std::int64_t>(p.significand >> -p.exp2);
  } else if (p.exp2 > 0 && p.exp2 <= 20) {  // below 2^60
    whole = static_cast<std::int64_t>(p.significand << p.exp2);
  }
  if (whole < 0) return WholeOfDouble(r.ToDouble(), false);
  Amount a;
  a.cents = p.negative ? -whole : whole;
  return a;
}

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
  // Built by appending: g++ 12 at -O3 warns on "-" + a string (-Wrestrict).
  std::string text(negative ? "-" : "");
  text.append(WholeText(u / 100)).append(".").append(frac);
  return text;
}

std::string CountText(__int128 n) { return WholeText(n); }

}  // namespace orv::reconcile
