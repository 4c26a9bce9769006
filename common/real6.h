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
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace orv {

struct Real6 {
  std::array<std::uint8_t, 6> bytes{};

  // The nearest Real6 (ties to even). A magnitude above the largest Real6 (and infinity) gives
  // the largest with the sign of v; one that rounds below the smallest gives 0, as does NaN.
  static Real6 FromDouble(double v);
  double ToDouble() const;  // exact
  static Real6 FromBytes(const std::uint8_t* p) {
    Real6 r;
    std::memcpy(r.bytes.data(), p, r.bytes.size());
    return r;
  }
  void ToBytes(std::uint8_t* p) const { std::memcpy(p, bytes.data(), bytes.size()); }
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

// The 48 bits of a Real6 as one number, byte 0 lowest: the form in which the number routines
// take and give their values. A Real6 given back by a routine in another file as six bytes is
// taken apart and put together again byte by byte by the compiler, which costs more than the
// arithmetic itself; as one number it stays in a register. The operators below, BcdToReal,
// ToCents and CentsToAmount are inline wrappers of routines on these numbers.
namespace real6 {

inline std::uint64_t Word(const Real6& r) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t low = 0;
    std::uint16_t high = 0;
    std::memcpy(&low, r.bytes.data(), 4);
    std::memcpy(&high, r.bytes.data() + 4, 2);
    return low | static_cast<std::uint64_t>(high) << 32;
  } else {
    std::uint64_t w = 0;
    for (std::size_t i = 6; i-- > 0;) w = (w << 8) | r.bytes[i];
    return w;
  }
}

inline Real6 FromWord(std::uint64_t w) {
  Real6 r;
  if constexpr (std::endian::native == std::endian::little) {
    const auto low = static_cast<std::uint32_t>(w);
    const auto high = static_cast<std::uint16_t>(w >> 32);
    std::memcpy(r.bytes.data(), &low, 4);
    std::memcpy(r.bytes.data() + 4, &high, 2);
  } else {
    for (std::size_t i = 0; i < 6; ++i, w >>= 8) r.bytes[i] = static_cast<std::uint8_t>(w & 0xFF);
  }
  return r;
}

inline constexpr std::uint64_t kSignBit = std::uint64_t{1} << 47;

std::uint64_t Sum(std::uint64_t a, std::uint64_t b);
std::uint64_t Product(std::uint64_t a, std::uint64_t b);
std::uint64_t Quotient(std::uint64_t a, std::uint64_t b);

}  // namespace real6

inline Real6 operator+(Real6 a, Real6 b) {
  const std::uint64_t x = real6::Word(a);
  const std::uint64_t y = real6::Word(b);
  // A zero operand (byte 0 of 0) is common in the amounts of a record: no call for it.
  if ((y & 0xFF) == 0) return (x & 0xFF) == 0 ? Real6{} : a;
  if ((x & 0xFF) == 0) return b;
  return real6::FromWord(real6::Sum(x, y));
}
inline Real6 operator-(Real6 a) {
  const std::uint64_t w = real6::Word(a);
  return (w & 0xFF) == 0 ? Real6{} : real6::FromWord(w ^ real6::kSignBit);
}
inline Real6 operator-(Real6 a, Real6 b) { return a + (-b); }
inline Real6 operator*(Real6 a, Real6 b) {
  return real6::FromWord(real6::Product(real6::Word(a), real6::Word(b)));
}
// x / 0 gives the largest magnitude with x's sign, 0 / 0 gives 0.
inline Real6 operator/(Real6 a, Real6 b) {
  return real6::FromWord(real6::Quotient(real6::Word(a), real6::Word(b)));
}

namespace real6 {
// A number that orders Real6 values as their values: the magnitude's exponent and mantissa,
// negated for a negative value; every zero gives 0.
inline std::int64_t OrderKey(const Real6& r) {
  const std::uint64_t w = Word(r);
  if ((w & 0xFF) == 0) return 0;
  const auto magnitude =
      static_cast<std::int64_t>((w & 0xFF) << 40 | ((w >> 8) & ((std::uint64_t{1} << 39) - 1)));
  return (w & kSignBit) != 0 ? -magnitude : magnitude;
}
}  // namespace real6

inline bool operator<(const Real6& a, const Real6& b) {
  return real6::OrderKey(a) < real6::OrderKey(b);
}
inline bool operator>(const Real6& a, const Real6& b) {
  return real6::OrderKey(a) > real6::OrderKey(b);
}
inline bool operator<=(const Real6& a, const Real6& b) {
  return real6::OrderKey(a) <= real6::OrderKey(b);
}
inline bool operator>=(const Real6& a, const Real6& b) {
  return real6::OrderKey(a) >= real6::OrderKey(b);
}

// The six bytes in hexadecimal, file order: "8B 1F 85 EB 51 1A".
std::string HexBytes(const Real6& r);

}  // namespace orv
