#include "common/bcd.h"

namespace orv {

namespace {

struct Constants {
  Real6 squares[5];  // 10^(2^k) for k = 0 to 4
  Real6 hundred = Real6::FromDouble(100.0);
  Real6 ten_to_32 = Real6::FromDouble(1.0e32);  // step for scale factors beyond 10^31
  Real6 ten_to_38 = Real6::FromDouble(1.0e38);
  Real6 one = Real6::FromDouble(1.0);
  Constants() {
    double p = 10.0;
    for (Real6& s : squares) {
      s = Real6::FromDouble(p);  // exact: 10^16 has a 38-bit odd part
      p *= p;
    }
  }
};

const Constants& K() {
  static const Constants k;
  return k;
}

}  // namespace

Real6 PowerOfTen(int n) {
  const Constants& k = K();
  const unsigned bits = static_cast<unsigned>(n);
  Real6 result = k.one;
  for (unsigned i = 0; i < 5; ++i) {
    if ((bits >> i) & 1U) result = result * k.squares[i];
  }
  return result;
}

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
    for (int i = 9; i >= first; --i) {
      // Nibbles are taken as they are, even above 9.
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
      r = r * PowerOfTen(n);
    } else {
      r = r / PowerOfTen(-n);
    }
  }
  return (sign_exp & 0x80) != 0 ? -r : r;
}

}  // namespace orv
