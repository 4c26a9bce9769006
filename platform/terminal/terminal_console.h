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
// - A terminal that cannot show the screen (TERM unset, dumb or unknown, or without
//   cursor addressing) is refused before anything else happens: see MakeTerminalConsole.
// - Size: a terminal smaller than 80 x 25 shows a message with its present size and the
//   size needed (and an xterm-like terminal is asked to grow to it); the program waits
//   until it is resized. Other keys typed meanwhile are thrown away; Esc or Ctrl-C ends
//   the program. At the start, before the program has done anything, that is the end
//   (status 1, 130 for Ctrl-C); later the key acts as the interrupt signal would.
// - Mouse: where the terminal reports the mouse (xterm and its relatives), a button
//   press arrives as the mouse code of that button; the terminal's own text selection
//   then needs Shift held down.
// - The terminal is restored on every way out: Finish, the destructor, the end of
//   the process, and the signals that end a program (restored, then the signal takes
//   its normal course).
// - Finish leaves the final screen on the normal terminal as plain text, so that the
//   program's last messages stay in view after it has ended.
// - The terminal's character set follows LC_CTYPE. Under UTF-8 the cells are drawn as
//   their Unicode glyphs; under any other character set (the "C" locale included) the
//   frames and blocks are drawn with the terminal's own line-drawing set and the last
//   screen is left as plain ASCII. No other locale category is set.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/console.h"

namespace orv {

class Screen;

// Why there is no terminal console although there is a terminal.
struct TerminalRefusal {
  // 0: not refused; 2: the terminal cannot show the screen; 1 or 128 + a signal's
  // number: the user ended the program at the size message.
  int exit_status = 0;
  std::string message;  // one line for standard error, without the program's name
};

// The terminal console on the controlling terminal. nullptr, with the terminal left
// untouched and `refused` (when given) not set, when there is no controlling terminal
// or a terminal console is already running: the caller may use the stream console.
// nullptr with `refused` set when the terminal cannot show the screen, or the user
// ended the program at the size message: the caller ends with that status, having
// changed nothing.
std::unique_ptr<Console> MakeTerminalConsole(TerminalRefusal* refused = nullptr);

// Whether a terminal description can show the screen: cursor addressing, neither a
// hard-copy nor a generic type. Empty when it can; otherwise what is missing.
std::string TerminalShortcoming(const char* term);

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

// The screen as plain text: every cell as its glyph, rows without trailing blanks, each
// ending in a newline, trailing empty rows left out. In UTF-8, or (utf8 false) in ASCII,
// where frames are drawn with + - | and other glyphs outside ASCII are "?".
std::string ScreenAsText(const Screen& s, bool utf8 = true);

// The message shown while the terminal is smaller than the screen.
std::string TooSmallMessage(int cols, int rows);

}  // namespace orv
