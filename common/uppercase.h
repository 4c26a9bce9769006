#pragma once
// Upper-casing in the PC character set (code page 437), character by character.
//
// a to z become A to Z; the accented small letters become the accented capital where the
// character set has one (u e a a c ae o n with their accents) and the plain capital otherwise;
// every other character stays.
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

std::uint8_t UpperCaseChar(std::uint8_t cp437);
// A text of the same length, every byte upper-cased.
std::string UpperCaseText(std::string_view text);

}  // namespace orv
