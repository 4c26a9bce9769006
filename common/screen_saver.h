#pragma once
// The screen saver: the screen is covered and a small box asks for a key, moving to a
// random place every 10 seconds.
#include "common/runtime.h"

namespace orv {

// Place of the saver's box when it appears.
inline constexpr Rect kSaverBox{21, 11, 59, 15};
// Time the box stays at one place.
inline constexpr int kSaverMoveMs = 10'000;

// Covers the screen until a key is pressed or a mouse button clicked; the key that ends
// it, and every other key then waiting, is thrown away. The screen comes back as it was.
void ScreenSaver(Runtime& rt);

}  // namespace orv
