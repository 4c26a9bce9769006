#pragma once
// Key codes as the BIOS keyboard service gives them: scan code x 256 + character code.
#include <cstdint>

namespace orv {

using KeyCode = std::uint16_t;

namespace key {
inline constexpr KeyCode kNone = 0x0000;
inline constexpr KeyCode kEsc = 0x011B;
inline constexpr KeyCode kEnter = 0x1C0D;
inline constexpr KeyCode kBackspace = 0x0E08;
inline constexpr KeyCode kTab = 0x0F09;
inline constexpr KeyCode kShiftTab = 0x0F00;
inline constexpr KeyCode kCtrlC = 0x2E03;
inline constexpr KeyCode kF1 = 0x3B00;
inline constexpr KeyCode kF2 = 0x3C00;
inline constexpr KeyCode kF3 = 0x3D00;
inline constexpr KeyCode kF4 = 0x3E00;
inline constexpr KeyCode kF5 = 0x3F00;
inline constexpr KeyCode kF6 = 0x4000;
inline constexpr KeyCode kF7 = 0x4100;
inline constexpr KeyCode kF8 = 0x4200;
inline constexpr KeyCode kF9 = 0x4300;
inline constexpr KeyCode kF10 = 0x4400;
inline constexpr KeyCode kHome = 0x4700;
inline constexpr KeyCode kUp = 0x4800;
inline constexpr KeyCode kPgUp = 0x4900;
inline constexpr KeyCode kLeft = 0x4B00;
inline constexpr KeyCode kRight = 0x4D00;
inline constexpr KeyCode kEnd = 0x4F00;
inline constexpr KeyCode kDown = 0x5000;
inline constexpr KeyCode kPgDn = 0x5100;
inline constexpr KeyCode kIns = 0x5200;
inline constexpr KeyCode kDel = 0x5300;
inline constexpr KeyCode kCtrlLeft = 0x7300;
inline constexpr KeyCode kCtrlRight = 0x7400;
inline constexpr KeyCode kCtrlEnd = 0x7500;
inline constexpr KeyCode kCtrlHome = 0x7700;
inline constexpr KeyCode kAltA = 0x1E00;
inline constexpr KeyCode kAltC = 0x2E00;
inline constexpr KeyCode kAltD = 0x2000;
inline constexpr KeyCode kAltF = 0x2100;
inline constexpr KeyCode kAltG = 0x2200;
inline constexpr KeyCode kAltI = 0x1700;
inline constexpr KeyCode kAltO = 0x1800;
inline constexpr KeyCode kAltP = 0x1900;
inline constexpr KeyCode kAltQ = 0x1000;
inline constexpr KeyCode kAltR = 0x1300;
inline constexpr KeyCode kAltS = 0x1F00;
inline constexpr KeyCode kAltY = 0x1500;
inline constexpr KeyCode kAltX = 0x2D00;
// The mouse unit's code for a button press.
inline constexpr KeyCode kMouseLeft = 0xEF00;
inline constexpr KeyCode kMouseRight = 0xEE00;

// Enter arrives as 1C0D from the main keyboard and E00D from the keypad; some callers
// store it as 000D. All of them are Enter.
inline constexpr bool IsEnter(KeyCode k) { return (k & 0xFF) == 0x0D; }
inline constexpr bool IsEsc(KeyCode k) { return (k & 0xFF) == 0x1B; }

// The character part of a key code (0 for extended keys).
inline constexpr std::uint8_t CharOf(KeyCode k) { return static_cast<std::uint8_t>(k & 0xFF); }
// Code of an ordinary typed character, with the scan code of the US layout where known.
KeyCode ForChar(std::uint8_t ch);
// Alt plus a letter or digit; kNone for other characters.
KeyCode AltOf(std::uint8_t ch);
}  // namespace key

}  // namespace orv
