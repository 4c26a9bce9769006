#pragma once
// Waiting for the user: the blinking row-25 pause and the product's key reader.
#include <cstdint>
#include <string>

#include "common/runtime.h"

namespace orv {

// The idle limit: the screen saver starts when the time since the last key is more
// than 6 whole minutes.
inline constexpr int kIdleLimitMinutes = 6;

// "  PRESS ANY KEY TO CONTINUE  " blinking on row 25 from column 26; waits for a key
// (Alt-D opens a DOS shell, idling starts the screen saver); Esc sets AbortFlag.
void PressAnyKey(Runtime& rt);
// The product's key reader, with the clock line on row 24 while it waits.
KeyCode GetKey(Runtime& rt);
// A 1000 Hz tone for 400 ms when SOUND_ON is set.
void Beep(Runtime& rt);
// N copies of C.
std::string RepeatChar(char c, int n);
// Whether a key is one of the module keys (Alt-A, C, F, G, I, O, P, Q, R, S, Y).
bool IsModuleKey(KeyCode k);
// Whether the idle time from `since_ms` to now passes the idle limit.
bool IdleLimitPassed(Runtime& rt, std::int64_t since_ms);

}  // namespace orv
