#pragma once
// The terminal console: the screen drawn with ncurses on the controlling terminal
// (/dev/tty, so that redirecting standard output does not disturb it), keys decoded
// from the terminal's bytes, the host's clock, and a terminal beep for the speaker.
//
// - Drawing: the code-page-437 cells as their Unicode glyphs in the 16 PC colours
//   (blink as blink); only changed cells are sent, at most every kFrameMs while the
//   program is busy, and the latest state whenever it waits. A display the settings
//   call monochrome is drawn in the monochrome adapter's attributes (underline,
//   bright, reverse).
// - Size: a terminal smaller than 80 x 25 shows a message asking for a larger one;
//   the program waits (keys typed meanwhile are thrown away) until it is resized.
// - Mouse: where the terminal reports the mouse (xterm and its relatives), a button
//   press arrives as the mouse code of that button; the terminal's own text selection
//   then needs Shift held down.
// - The terminal is restored on every way out: Finish, the destructor, the end of
//   the process, and the signals that end a program (restored, then the signal takes
//   its normal course).
// - Finish leaves the final screen on the normal terminal as plain text, so that the
//   program's last messages stay in view after it has ended.
// - The terminal's character set follows LC_CTYPE; where that is unset or "C", UTF-8
//   is assumed, as every current terminal speaks it. No other locale category is set.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/console.h"

namespace orv {

class Screen;

// The terminal console on the controlling terminal; nullptr, with the terminal left
// untouched, when there is no controlling terminal, curses does not know it, or a
// terminal console is already running.
std::unique_ptr<Console> MakeTerminalConsole();

// The longest time a busy program's screen changes wait before they are shown.
inline constexpr int kFrameMs = 30;
// The longest sleep of the idle call while no key arrives.
inline constexpr int kIdleMs = 20;
// Beeps closer together than this are one beep.
inline constexpr int kBeepGapMs = 200;

// How one PC attribute byte looks on the terminal.
struct CellLook {
  int fg = 7;  // PC colour 0-15 (8-15 bright)
  int bg = 0;  // PC colour 0-7
  bool bright = false;
  bool blink = false;
  bool underline = false;  // monochrome only
  bool reverse = false;    // monochrome only
  bool hidden = false;     // monochrome only: the cell shows as a blank
  friend bool operator==(const CellLook&, const CellLook&) = default;
};
// `mono`: drawn as the monochrome adapter shows attributes (0x01 underlined, 0x70
// reverse, 0x00 invisible, bit 3 bright, bit 7 blink), without colours.
CellLook LookOf(std::uint8_t attr, bool mono);

// The screen as plain UTF-8 text: every cell as its glyph, rows without trailing
// blanks, each ending in a newline, trailing empty rows left out.
std::string ScreenAsText(const Screen& s);

}  // namespace orv
