#pragma once
// Waiting for the user: the blinking row-25 pause and the product's key reader with its
// clock line; both start the screen saver after the idle limit and open a DOS shell on
// Alt-D.
#include <cstdint>
#include <string>

#include "common/runtime.h"

namespace orv {

// The idle limit: the screen saver starts when the time since the last key is more
// than 6 whole minutes (and so also at an hour or more).
inline constexpr int kIdleLimitMinutes = 6;
// The clock line: row 24, ending in column 79.
inline constexpr int kClockRow = 24;
inline constexpr int kClockLastCol = 79;

// "  PRESS ANY KEY TO CONTINUE  " blinking on row 25 from column 26; waits for a key
// (Alt-D opens a DOS shell, idling starts the screen saver); Esc sets AbortFlag. The
// 29 columns are blanked again afterwards.
void PressAnyKey(Runtime& rt);

// The product's key reader. While no key is waiting it shows the clock line (date and
// time in the DATE_FORMAT and TIME_FORMAT pictures) on row 24. Ctrl-C and code 0 are
// ignored, Alt-D opens a DOS shell; a module key becomes Esc, and so does every later
// call until LastKey is cleared; Esc sets AbortFlag, which is cleared otherwise.
// PendingEnter gives Enter once. A mouse click gives the mouse unit's code.
KeyCode GetKey(Runtime& rt);

// A 1000 Hz tone for 400 ms when SOUND_ON is set.
void Beep(Runtime& rt);
// N copies of C (empty for 0).
std::string RepeatChar(char c, int n);
// Whether a key is one of the module keys (Alt-A, C, F, G, I, O, P, Q, R, S, Y).
bool IsModuleKey(KeyCode k);
// Whether a key code is a mouse button of the mouse unit.
bool IsMouseButton(KeyCode k);
// Whether the idle time from `since_ms` to now passes the idle limit.
bool IdleLimitPassed(Runtime& rt, std::int64_t since_ms);

// The time of day from the BIOS tick count.
struct TimeOfDay {
  int hours = 0, minutes = 0, seconds = 0;
};
// Seconds are the tick count x 5 x 65536 / 59659 / 100, rounded to the nearest second;
// the last half second of the day rounds to midnight, 0:00:00.
TimeOfDay BiosTimeOfTicks(std::uint32_t ticks);
TimeOfDay BiosTime(Machine& m);

// The clock line's texts: two blanks, today's date in DATE_FORMAT, two blanks (at most
// 12 characters); the time in TIME_FORMAT.
std::string ClockDateText(Runtime& rt);
std::string ClockTimeText(Runtime& rt, const TimeOfDay& t);

}  // namespace orv
