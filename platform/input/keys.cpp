/*
 * Builds BIOS key codes from characters by looking up a scan code and putting it in the high byte.
 * ForChar keeps the character in the low byte, while AltOf leaves that byte 0.
 */
#include "platform/input/keys.h"

#include <cctype>

namespace orv::key {

namespace {
// Scan codes of the letter keys a..z on the US layout.
constexpr std::uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Scan codes of the digit keys 0..9 (1 is 02, 0 is 0B).
constexpr std::uint8_t kDigitScan[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
}  // namespace

KeyCode ForChar(std::uint8_t ch) {
  // These come before the Ctrl-letter range, which would otherwise turn Enter (13), Tab (9) and
  // Backspace (8) into Ctrl-M, Ctrl-I and Ctrl-H.
  if (ch == '\r') return kEnter;
  if (ch == 0x1B) return kEsc;
  if (ch == 0x08) return kBackspace;
  if (ch == '\t') return kTab;
  if (ch == ' ') return 0x3920;
  if (ch >= 'a' && ch <= 'z') return static_cast<KeyCode>(kLetterScan[ch - 'a'] << 8 | ch);
  if (ch >= 'A' && ch <= 'Z') return static_cast<KeyCode>(kLetterScan[ch - 'A'] << 8 | ch);
  if (ch >= '0' && ch <= '9') return static_cast<KeyCode>(kDigitScan[ch - '0'] << 8 | ch);
  // Character 3 takes entry 2, scan code 2E, and gives 2E03, which is kCtrlC.
  if (ch >= 1 && ch <= 26) return static_cast<KeyCode>(kLetterScan[ch - 1] << 8 | ch);  // Ctrl-letter
  return ch;
}

KeyCode AltOf(std::uint8_t ch) {
  int c = std::tolower(ch);
  if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(kLetterScan[c - 'a'] << 8);
  // '1' gives 7800 and '9' gives 8000; '0' follows them at 8100.
  if (c >= '1' && c <= '9') return static_cast<KeyCode>((0x78 + (c - '1')) << 8);
  if (c == '0') return 0x8100;
  return kNone;
}

}  // namespace orv::key
