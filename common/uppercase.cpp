#include "common/uppercase.h"

#include <array>

namespace orv {

namespace {

struct Pair {
  std::uint8_t small;
  std::uint8_t capital;
};

// Code page 437 letters with an upper-case form other than themselves, beyond a to z.
constexpr Pair kAccented[] = {
    {0x81, 0x9A},  // u diaeresis
    {0x82, 0x90},  // e acute
    {0x83, 'A'},   // a circumflex
    {0x84, 0x8E},  // a diaeresis
    {0x85, 'A'},   // a grave
    {0x86, 0x8F},  // a ring
    {0x87, 0x80},  // c cedilla
    {0x88, 'E'},   // e circumflex
    {0x89, 'E'},   // e diaeresis
    {0x8A, 'E'},   // e grave
    {0x8B, 'I'},   // i diaeresis
    {0x8C, 'I'},   // i circumflex
    {0x8D, 'I'},   // i grave
    {0x91, 0x92},  // ae
    {0x93, 'O'},   // o circumflex
    {0x94, 0x99},  // o diaeresis
    {0x95, 'O'},   // o grave
    {0x96, 'U'},   // u circumflex
    {0x97, 'U'},   // u grave
    {0x98, 'Y'},   // y diaeresis
    {0xA0, 'A'},   // a acute
    {0xA1, 'I'},   // i acute
    {0xA2, 'O'},   // o acute
    {0xA3, 'U'},   // u acute
    {0xA4, 0xA5},  // n tilde
    {0xA6, 'A'},   // feminine ordinal
    {0xA7, 'O'},   // masculine ordinal
};

constexpr std::array<std::uint8_t, 256> MakeTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
  for (const Pair& p : kAccented) table[p.small] = p.capital;
  return table;
}

constexpr std::array<std::uint8_t, 256> kUpper = MakeTable();

}  // namespace

std::uint8_t UpperCaseChar(std::uint8_t cp437) { return kUpper[cp437]; }

std::string UpperCaseText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(kUpper[static_cast<std::uint8_t>(c)]);
  return out;
}

}  // namespace orv
