#include "common/bcd.h"

namespace orv {

namespace {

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

}  // namespace

Real6 PowerOfTen(int n) { return K().powers[static_cast<unsigned>(n) & 31U]; }

Real6 BcdToReal(const std::uint8_t* bcd10) {
  const std::uint8_t sign_exp = bcd10[0];
  if (sign_exp == 0) return Real6{};
  const Constants& k = K();
  const int e = sign_exp & 0x7F;
  Real6 r;
  if (e > 101) {
    r = k.ten_to_38;
  } else {
    int first = 1;  // lowest digit byte that is not 0
    while (first <= 9 && bcd10[first] == 0) ++first;
    if (first > 9) return Real6{};
    // R := R x 100 + pair, from byte 9 down. While R stays a whole number below 2^40 every step
    // is exact in Real6, so it is summed as an integer until then.
    constexpr std::uint64_t kExact = std::uint64_t{1} << 40;
    std::uint64_t whole = 0;
    int i = 9;
    for (; i >= first; --i) {
      // Nibbles are taken as they are, even above 9.
      const std::uint64_t pair = (bcd10[i] >> 4) * 10U + (bcd10[i] & 0x0FU);
      if (whole * 100 + pair >= kExact) break;
      whole = whole * 100 + pair;
    }
    r = Real6::FromDouble(static_cast<double>(whole));
    for (; i >= first; --i) {
      const int pair = (bcd10[i] >> 4) * 10 + (bcd10[i] & 0x0F);
      r = r * k.hundred + Real6::FromDouble(pair);
    }
    int n = e - 63 - 2 * (10 - first);
    while (n > 31) {
      r = r * k.ten_to_32;
      n -= 32;
    }
    while (n < -31) {
      r = r / k.ten_to_32;
      n += 32;
    }
    if (n >= 0) {
      r = r * k.powers[n];
    } else {
      r = r / k.powers[-n];
    }
  }
  return (sign_exp & 0x80) != 0 ? -r : r;
}

}  // namespace orv
