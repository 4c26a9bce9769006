#pragma once
// The centred one-line message box, and the remembered cursor that the boxes and the
// DOS shell put back.
#include <string_view>

#include "common/runtime.h"
#include "platform/screen/window.h"

namespace orv {

// The cursor as a routine found it: its visibility, and its place in the text window
// that was current then.
struct SavedCursor {
  static SavedCursor Of(const Screen& s);
  // Puts the visibility back, and the place when that text window is current again.
  void Restore(Screen& s) const;

  Rect window;
  int x = 1, y = 1;
  bool visible = true;
};

// Shows Text (at most 79 characters) in a framed box in the middle of the screen, in
// the message-box attributes, titled with Title between two blanks; beeps when the box
// cannot be made or shown. The box stays on the screen: the caller erases `w`.
void ShowMessage(Runtime& rt, std::string_view title, std::string_view text, PopupWindow& w);

}  // namespace orv
