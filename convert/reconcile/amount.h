#pragma once
// Exact amounts for the reconciliation and the record dump.
//
// The reconciliation checks a conversion, so it does not add up amounts through the
// conversion's own arithmetic: an old packed-decimal amount is read digit by digit
// into an exact decimal, and a new Real6 amount is taken as the exact binary value it
// holds. Both are then held as a whole number of cents; an amount that is not a whole
// number of cents is rounded to the nearest cent (halves away from zero) and the total
// is marked inexact, so that a report never claims more than it knows.
#include <cstdint>
#include <string>

#include "common/real6.h"

namespace orv::reconcile {

// An exact decimal: mantissa x 10^exponent.
struct Decimal {
  __int128 mantissa = 0;
  int exponent = 0;
};

// The value of a 10-byte packed-decimal number, digit pair by digit pair as the old
// files hold it (a nibble above 9 counts with its value, as the conversion reads it).
// An exponent above the conversion's limit is taken as 10^38 with its sign, as there.
Decimal DecimalOfBcd(const std::uint8_t* bcd10);
// The decimal text of a number: "-1234.56", "0.0765", "1200"; no exponent.
std::string DecimalText(const Decimal& d);

// A sum of money in cents, or a count.
struct Amount {
  __int128 cents = 0;     // for a count: the count
  bool inexact = false;   // an amount was not a whole number of cents and was rounded
  bool overflow = false;  // an amount was too large to hold
  static constexpr __int128 kTooLarge = static_cast<__int128>(1) << 120;
  Amount& operator+=(const Amount& o) {
    cents += o.cents;
    inexact = inexact || o.inexact;
    overflow = overflow || o.overflow || cents > kTooLarge || cents < -kTooLarge;
    return *this;
  }
  friend bool operator==(const Amount& a, const Amount& b) { return a.cents == b.cents; }
};

// An old amount in currency units (two decimals) as cents.
Amount CentsOfBcd(const std::uint8_t* bcd10);
// A new amount that holds a whole number of cents.
Amount CentsOfReal6(const Real6& r);
// A new amount in currency units, as cents.
Amount CentsOfReal6Units(const Real6& r);
Amount Count(std::int64_t n);

// Cents as currency with two decimals ("-1234.56", "0.00").
std::string MoneyText(__int128 cents);
std::string CountText(__int128 n);

}  // namespace orv::reconcile
