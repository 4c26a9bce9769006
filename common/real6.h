#pragma once
// Real6: the 6-byte floating value of every amount, rate and quantity in the new files.
//
// Byte 0 is the exponent biased by 129 (0 means the value 0); bytes 1 to 5 are the mantissa,
// least significant byte first, with a hidden leading 1; bit 7 of byte 5 is the sign.
// Value = (1 + mantissa / 2^39) x 2^(byte0 - 129).
//
// Every Real6 converts exactly to a double. Each arithmetic operation gives the Real6 nearest to
// its exact result (ties to even): a sum, product or quotient is rounded once, never first to a
// double and then again to a Real6.
#include <array>
#include <cstdint>
#include <string>

namespace orv {

struct Real6 {
  std::array<std::uint8_t, 6> bytes{};

  // The nearest Real6 (ties to even). A magnitude above the largest Real6 (and infinity) gives
  // the largest with the sign of v; one that rounds below the smallest gives 0, as does NaN.
  static Real6 FromDouble(double v);
  double ToDouble() const;  // exact
  static Real6 FromBytes(const std::uint8_t* p);
  void ToBytes(std::uint8_t* p) const;
  bool IsZero() const { return bytes[0] == 0; }
  bool IsNegative() const { return bytes[0] != 0 && (bytes[5] & 0x80) != 0; }

  // Compares the six bytes (a zero byte 0 with other bytes set is not equal to Real6{}); the
  // ordering operators compare values.
  friend bool operator==(const Real6&, const Real6&) = default;
};

// The Real6 nearest to the exact number value + r, where r is a residual too small to change
// value as a double (|r| at most half a unit in its last place) and residual_sign is the sign of
// r (-1, 0 or +1). Lets a caller that knows an exact result as a double plus an error term round
// it once. Overflow and underflow as in FromDouble.
Real6 RoundToReal6(double value, int residual_sign);

// The largest Real6 magnitude, (2 - 2^-39) x 2^126.
Real6 MaxReal6();

Real6 operator+(Real6 a, Real6 b);
Real6 operator-(Real6 a, Real6 b);
Real6 operator*(Real6 a, Real6 b);
Real6 operator/(Real6 a,
                Real6 b);  // x / 0 gives the largest magnitude with x's sign, 0 / 0 gives 0
Real6 operator-(Real6 a);

bool operator<(const Real6& a, const Real6& b);
bool operator>(const Real6& a, const Real6& b);
bool operator<=(const Real6& a, const Real6& b);
bool operator>=(const Real6& a, const Real6& b);

// The six bytes in hexadecimal, file order: "8B 1F 85 EB 51 1A".
std::string HexBytes(const Real6& r);

}  // namespace orv
