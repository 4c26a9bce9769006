/*
 * Shows a message box and leaves the cursor as it was found, whether or not the box could be
 * opened.
 */
#include "common/message_box.h"

#include "common/keyboard.h"
#include "common/popup.h"

namespace orv {

SavedCursor SavedCursor::Of(const Screen& s) {
  SavedCursor c;
  c.window = s.Window();
  c.x = s.WhereX();
  c.y = s.WhereY();
  c.visible = s.CursorVisible();
  return c;
}

void SavedCursor::Restore(Screen& s) const {
  const Rect& w = s.Window();
  // The saved place belongs to the window current at the time, so it is skipped under another one;
  // visibility is restored either way.
  if (w.x1 == window.x1 && w.y1 == window.y1 && w.x2 == window.x2 && w.y2 == window.y2)
    s.GotoXY(x, y);
  s.SetCursorVisible(visible);
}

void ShowMessage(Runtime& rt, std::string_view title, std::string_view text, PopupWindow& w) {
  const SavedCursor cursor = SavedCursor::Of(rt.m.screen);
  {
    BoxWindowOptions options(rt);
    if (OpenTextBox(rt, w, title, text, MessageBoxColours(rt)) != BoxShown::kShown) Beep(rt);
  }
  cursor.Restore(rt.m.screen);
}

}  // namespace orv
