/*
 * Opens framed pop-up boxes in configured colours. OpenTextBox prepares the title and size and
 * hands them to OpenBox, which makes the window and then shows it under the options held in the
 * Machine. A BoxWindowOptions therefore has to exist before the box is opened to affect it.
 */
#include "common/popup.h"

#include <string>

#include "common/error_report.h"

namespace orv {

BoxColours ErrorBoxColours(const Runtime& rt) {
  // Filled by position, so the order must match the fields of BoxColours.
  return {rt.Cfg(NewCnf::COLOUR_SET_1, 0), rt.Cfg(NewCnf::COLOUR_SET_1, 1),
          rt.Cfg(NewCnf::COLOUR_SET_1, 2)};
}

BoxColours MessageBoxColours(const Runtime& rt) {
  BoxColours c;
  c.frame = rt.Cfg(NewCnf::COLOUR_SET_4, 0);
  c.window = rt.Cfg(NewCnf::COLOUR_SET_4, 1);
  c.title = rt.Cfg(NewCnf::COLOUR_SET_4, 2);
  return c;
}

BoxWindowOptions::BoxWindowOptions(Runtime& rt) : rt_(rt) {
  rt_.m.window_options.sound = false;
  rt_.m.window_options.shadow = true;
}

BoxWindowOptions::~BoxWindowOptions() {
  // Set from the configuration, not from saved values: when one object is nested in another, the
  // end of the inner one also ends the outer one's effect.
  rt_.m.window_options.sound = rt_.Cfg(NewCnf::SOUND_ON) != 0;
  rt_.m.window_options.shadow = false;
}

BoxShown OpenBox(Machine& m, PopupWindow& w, const Rect& outer, const BoxColours& colours,
                 std::string_view title) {
  WindowStyle style;
  style.framed = true;
  style.window_attr = colours.window;
  style.frame_attr = colours.frame;
  style.title_attr = colours.title;
  style.title = std::string(title);
  if (!w.Make(outer, style)) return BoxShown::kNotMade;
  return w.Show(m.screen, m.window_options) ? BoxShown::kShown : BoxShown::kMadeOnly;
}

BoxShown OpenTextBox(Runtime& rt, PopupWindow& w, std::string_view title, std::string_view text,
                     const BoxColours& colours) {
  Machine& m = rt.m;
  text = text.substr(0, 79);
  // Built by appending: g++ 12 at -O3 takes " " + std::string(title) for an
  // overlapping copy and warns (-Wrestrict).
  std::string framed_title(1, ' ');
  framed_title.append(title).push_back(' ');
  const BoxShown shown =
      OpenBox(m, w, CentredBox(static_cast<int>(text.size())), colours, framed_title);
  // Unless the window is really on the screen, neither the cursor nor the screen contents are
  // touched here.
  if (shown == BoxShown::kShown) {
    m.screen.SetCursorVisible(false);
    m.screen.GotoXY(2, 1);
    m.screen.Write(text);
  }
  return shown;
}

}  // namespace orv
