#pragma once
// The installer's one-line field editor. The caller puts the current value into
// FieldText; the accepted value comes back in it.
//
// While typing, the free part of the field shows full blocks (219); in the in-place
// mode (Right arrow before anything is typed) dark shade (178); a finished or left
// field shows underscores. The first typed character replaces the old value; Enter or
// Tab accepts; a one-character field ends with its first character, upper-cased.
// Up arrow, Shift+Tab, Ctrl+Left and Backspace with nothing typed set GoBack; Esc sets
// Aborted; keys without a meaning beep.
#include "install/install_run.h"

namespace orv::install {

inline constexpr unsigned char kTypingFill = 219;
inline constexpr unsigned char kInPlaceFill = 178;
inline constexpr unsigned char kFinishedFill = '_';

// Edits FieldText at column x, row y of the current window, w characters wide.
void EditField(InstallRun& run, int x, int y, int w);
// The in-place mode: overtyping, cursor movement, insert and delete inside the value.
void EditInPlace(InstallRun& run, int x, int y, int w);

}  // namespace orv::install
