#pragma once
// The installer's keyboard and speaker: its key reader, its short beep, the
// bottom-line key prompt and the poll for a waiting Esc.
#include <cstdint>
#include <string>
#include <string_view>

#include "install/install_run.h"

namespace orv::install {

// Key codes as the installer sees them: the character of a plain key, the scan code
// of an extended key.
namespace code {
inline constexpr std::int16_t kBackspace = 8;
inline constexpr std::int16_t kTab = 9;
inline constexpr std::int16_t kEnter = 13;
inline constexpr std::int16_t kEsc = 27;
inline constexpr std::int16_t kShiftTab = 15;   // extended
inline constexpr std::int16_t kHome = 71;       // extended
inline constexpr std::int16_t kUp = 72;         // extended
inline constexpr std::int16_t kLeft = 75;       // extended
inline constexpr std::int16_t kRight = 77;      // extended
inline constexpr std::int16_t kEnd = 79;        // extended
inline constexpr std::int16_t kIns = 82;        // extended
inline constexpr std::int16_t kDel = 83;        // extended
inline constexpr std::int16_t kCtrlLeft = 115;  // extended
}  // namespace code

// Waits for a key and stores it in KeyCode, KeyChar and ExtendedKey; Esc sets Aborted.
std::int16_t ReadKeyCode(InstallRun& run);
// 800 Hz for 200 ms.
void ShortBeep(InstallRun& run);
// " PRESS ANY KEY TO CONTINUE " blinking on line 25 from column 27 until a key is read.
void WaitAnyKey(InstallRun& run);
// Reads a waiting key, so that a waiting Esc sets Aborted; otherwise nothing.
void PollEscape(InstallRun& run);

// Text colour and background as the screen unit sets them: the colour keeps the
// background, and a colour above 15 is its low four bits with blinking; the
// background keeps the foreground and blinking.
void TextColor(Machine& m, std::uint8_t colour);
void TextBackground(Machine& m, std::uint8_t colour);
// The text in the middle of a field of the width, blanks on both sides.
std::string Centre(std::string_view text, int width);
// Writes the text at a position of the current window.
void WriteAt(Machine& m, int x, int y, std::string_view text);

}  // namespace orv::install
