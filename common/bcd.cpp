#include "common/bcd.h"

#include <array>

#include "common/numtext.h"
#include "common/real6_parts.h"

namespace orv {

namespace {

// The value of each digit byte: high nibble x 10 + low nibble, nibbles taken as they are,
// even above 9.
constexpr std::array<std::uint8_t, 256> kPairValue = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = static_cast<std::uint8_t>((b >> 4) * 10 + (b & 15));
  return t;
}();

// 10^k for k from 0 to 17: each exact in a Real6 (its odd part 5^k is below 2^40).
constexpr std::array<std::uint64_t, 18> kTenTo = [] {
  std::array<std::uint64_t, 18> t{};
  std::uint64_t p = 1;
  for (auto& v : t) {
    v = p;
    p *= 10;
  }
  return t;
}();

struct Constants {
  Real6 powers[32];  // PowerOfTen of 0 to 31, each built from the squares as stated
  Real6 hundred = Real6::FromDouble(100.0);
  Real6 ten_to_32 = Real6::FromDouble(1.0e32);  // step for scale factors beyond 10^31
  Real6 ten_to_38 = Real6::FromDouble(1.0e38);
  Constants() {
    Real6 squares[5];  // 10^(2^k) for k = 0 to 4, exact (10^16 has a 38-bit odd part)
    double p = 10.0;
    for (Real6& s : squares) {
      s = Real6::FromDouble(p);
      p *= p;
    }
    for (unsigned n = 0; n < 32; ++n) {
      Real6 result = Real6::FromDouble(1.0);
      for (unsigned k = 0; k < 5; ++k) {
        if ((n >> k) & 1U) result = result * squares[k];
      }
      powers[n] = result;
    }
  }
};

const Constants& K() {
  static const Constants k;
  return k;
}

// The digits of bytes 9 down to `first` as Real6 steps, R := R x 100 + pair, after the exact
// whole number of the leading ones; then the scaling by 10^n.
Real6 DigitsInSteps(const std::uint8_t* bcd10, int i, int first, std::uint64_t whole, int n) {
  const Constants& k = K();
  Real6 r = real6::FromWord(real6::FromWhole(false, whole));
  for (; i >= first; --i)
    r = r * k.hundred + real6::FromWord(real6::FromWhole(false, kPairValue[bcd10[i]]));
  while (n > 31) {
    r = r * k.ten_to_32;
    n -= 32;
  }
  while (n < -31) {
    r = r / k.ten_to_32;
    n += 32;
  }
  return n >= 0 ? r * k.powers[n] : r / k.powers[-n];
}

// The digits of a Bcd10 with a byte 0 that is not 0 and an exponent E up to 101, read as far
// as they make an exact whole number: R := R x 100 + pair, from byte 9 down, summed as an
// integer while R stays below 2^40 (where every step is exact in Real6).
struct Digits {
  bool negative;
  int first;  // the lowest digit byte that is not 0; 10 when all are 0
  int rest;   // the digit bytes rest down to first are not in whole
  std::uint64_t whole;
  int n;  // R is scaled by 10^n
  bool Exact() const { return rest < first; }
};

Digits Read(const std::uint8_t* bcd10) {
  Digits d{(bcd10[0] & 0x80) != 0, 1, 9, 0, 0};
  while (d.first <= 9 && bcd10[d.first] == 0) ++d.first;
  constexpr std::uint64_t kExact = std::uint64_t{1} << 40;
  for (; d.rest >= d.first; --d.rest) {
    const std::uint64_t next = d.whole * 100 + kPairValue[bcd10[d.rest]];
    if (next >= kExact) break;
    d.whole = next;
  }
  d.n = (bcd10[0] & 0x7F) - 63 - 2 * (10 - d.first);
  return d;
}

bool OutOfRange(const std::uint8_t* bcd10) { return (bcd10[0] & 0x7F) > 101; }

}  // namespace

Real6 PowerOfTen(int n) { return K().powers[static_cast<unsigned>(n) & 31U]; }

std::uint64_t real6::BcdToRealWord(const std::uint8_t* bcd10) {
  if (bcd10[0] == 0) return 0;
  const bool negative = (bcd10[0] & 0x80) != 0;
  if (OutOfRange(bcd10)) return Word(negative ? -K().ten_to_38 : K().ten_to_38);
  const Digits d = Read(bcd10);
  if (d.first > 9) return 0;
  if (d.Exact()) {
    // Every digit is in the exact whole number: R x 10^n is one exact product or quotient,
    // rounded once, as the multiplication or division by the exact PowerOfTen gives it.
    if (d.n >= 0 && d.n < static_cast<int>(kTenTo.size())) {
      const auto product =
          static_cast<unsigned __int128>(d.whole) * kTenTo[static_cast<std::size_t>(d.n)];
      if ((product >> 64) == 0) return FromWhole(negative, static_cast<std::uint64_t>(product));
    } else if (d.n < 0 && d.n >= -6) {
      return QuotientByPowerOfTen(negative, d.whole, 0, -d.n);
    }
  }
  const Real6 r = DigitsInSteps(bcd10, d.rest, d.first, d.whole, d.n);
  return Word(negative ? -r : r);
}

std::uint64_t real6::BcdToCentsWord(const std::uint8_t* bcd10) {
  if (bcd10[0] != 0 && !OutOfRange(bcd10)) {
    const Digits d = Read(bcd10);
    // A whole number of cents C below 2^31, from digits read exactly and scaled by an exact
    // power of ten: BcdToReal is then within 2^-40 of C / 100, its product by 100 within
    // C x 2^-39 of C, less than half a cent, so the text form that ToCents reads back is C.
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
    const int m = d.n + 2;  // C = R x 10^m
    if (d.first <= 9 && d.Exact() && d.n >= -17) {
      if (m >= 0 && m <= 9 && d.whole < kLimit) {
        const std::uint64_t cents = d.whole * kTenTo[static_cast<std::size_t>(m)];  // below 2^61
        if (cents < kLimit) return FromWhole(d.negative, cents);
      } else if (m < 0 && d.whole % kTenTo[static_cast<std::size_t>(-m)] == 0) {
        const std::uint64_t cents = d.whole / kTenTo[static_cast<std::size_t>(-m)];
        if (cents < kLimit) return FromWhole(d.negative, cents);
      }
    }
  }
  return ToCentsWord(BcdToRealWord(bcd10));
}

}  // namespace orv
