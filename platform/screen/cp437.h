#pragma once
// Code page 437 to Unicode, with the glyphs of the control codes (the frames and fill
// blocks of the screens are code-page-437 bytes).
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

char32_t Cp437ToUnicode(std::uint8_t ch);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);
// Code-page-437 text to UTF-8 (every byte becomes its glyph; 0 becomes a blank).
std::string Cp437ToUtf8(std::string_view text);
// The code-page-437 byte of a Unicode code point; 0 when the page has none.
std::uint8_t UnicodeToCp437(char32_t cp);

}  // namespace orv
