#pragma once
// Error codes become one-line messages, shown in a small framed pop-up with the error
// tone; the run-wide give-up flag is set.
#include <cstdint>
#include <string>

#include "common/runtime.h"

namespace orv {

// The message of a 16-bit error code: by the high byte when it is not 0 (a DOS
// critical error, 255 for a shared file in use), else by the low byte.
std::string ErrorMessage(std::uint16_t code);

// Repeats a 1 ms delay n times, stopping at once when a key is waiting (the key stays).
void WaitOrKey(Runtime& rt, int n);
// The two-tone error sound, cut short by a waiting key.
void ErrorTone(Runtime& rt);
// Shows the message of `code` in the error window, sounds the tone, waits briefly,
// consumes a key pressed meanwhile, removes the window and sets AbortFlag. Code 0
// does nothing at all. The message also goes, as one line naming `file` when given,
// to whoever does not see the screen (standard error in stream mode).
void ReportError(Runtime& rt, std::uint16_t code, std::string_view file = {});

// Window rectangle of the centred one-line boxes (error, message, help error) for a
// text of length len: columns 39 - len div 2 to len div 2 + len mod 2 + 42, rows 11-13.
Rect CentredBox(int len);

}  // namespace orv
