#include "common/message_box.h"

#include <string>

#include "common/error_report.h"
#include "common/keyboard.h"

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
  if (w.x1 == window.x1 && w.y1 == window.y1 && w.x2 == window.x2 && w.y2 == window.y2)
    s.GotoXY(x, y);
  s.SetCursorVisible(visible);
}

void ShowMessage(Runtime& rt, std::string_view title, std::string_view text, PopupWindow& w) {
  Machine& m = rt.m;
  const SavedCursor cursor = SavedCursor::Of(m.screen);
  text = text.substr(0, 79);
  m.window_options.sound = false;
  m.window_options.shadow = true;
  WindowStyle style;
  style.framed = true;
  style.frame_attr = rt.Cfg(NewCnf::COLOUR_SET_4, 0);
  style.window_attr = rt.Cfg(NewCnf::COLOUR_SET_4, 1);
  style.title_attr = rt.Cfg(NewCnf::COLOUR_SET_4, 2);
  style.title = " " + std::string(title) + " ";
  if (w.Make(CentredBox(static_cast<int>(text.size())), style) &&
      w.Show(m.screen, m.window_options)) {
    m.screen.SetCursorVisible(false);
    m.screen.GotoXY(2, 1);
    m.screen.Write(text);
  } else {
    Beep(rt);
  }
  m.window_options.sound = rt.Cfg(NewCnf::SOUND_ON) != 0;
  m.window_options.shadow = false;
  cursor.Restore(m.screen);
}

}  // namespace orv
