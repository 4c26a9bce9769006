// Upper-casing in code page 437.
#include "common/uppercase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace orv {
namespace {

TEST(UpperCase, EveryCharacterOfTheCodePage) {
  // Small letters of code page 437 and their capitals; every other byte stays.
  const std::map<int, int> capitals = {
      {0x81, 0x9A} /* u-umlaut */,    {0x82, 0x90} /* e-acute */,
      {0x84, 0x8E} /* a-umlaut */,    {0x86, 0x8F} /* a-ring */,
      {0x87, 0x80} /* c-cedilla */,   {0x91, 0x92} /* ae */,
      {0x94, 0x99} /* o-umlaut */,    {0xA4, 0xA5} /* n-tilde */,
      {0x83, 'A'} /* a-circumflex */, {0x85, 'A'} /* a-grave */,
      {0xA0, 'A'} /* a-acute */,      {0xA6, 'A'} /* ordinal a */,
      {0x88, 'E'} /* e-circumflex */, {0x89, 'E'} /* e-umlaut */,
      {0x8A, 'E'} /* e-grave */,      {0x8B, 'I'} /* i-umlaut */,
      {0x8C, 'I'} /* i-circumflex */, {0x8D, 'I'} /* i-grave */,
      {0xA1, 'I'} /* i-acute */,      {0x93, 'O'} /* o-circumflex */,
      {0x95, 'O'} /* o-grave */,      {0xA2, 'O'} /* o-acute */,
      {0xA7, 'O'} /* ordinal o */,    {0x96, 'U'} /* u-circumflex */,
      {0x97, 'U'} /* u-grave */,      {0xA3, 'U'} /* u-acute */,
      {0x98, 'Y'} /* y-umlaut */,
  };
  for (int c = 0; c < 256; ++c) {
    int expected = c;
    if (c >= 'a' && c <= 'z') expected = c - 'a' + 'A';
    if (const auto it = capitals.find(c); it != capitals.end()) expected = it->second;
    EXPECT_EQ(UpperCaseChar(static_cast<std::uint8_t>(c)), expected) << std::hex << c;
  }
}

TEST(UpperCase, TextKeepsItsLength) {
  const std::string text = std::string("m\x81ller & s\xA4or ") + '\0' + "\xFF z";
  const std::string upper = UpperCaseText(text);
  EXPECT_EQ(upper, std::string("M\x9ALLER & S\xA5OR ") + '\0' + "\xFF Z");
  EXPECT_EQ(UpperCaseText(""), "");
}

}  // namespace
}  // namespace orv
