#include "common/screen_saver.h"

#include <random>

#include "platform/screen/window.h"

namespace orv {

namespace {

// Waits 10 ms of the clock, making the idle call, or less when a key arrives.
void WaitTenMs(Machine& m) {
  const std::int64_t start = m.Millis();
  do {
    m.Idle();
  } while (!m.KeyPressed() && m.Millis() - start < 10);
}

}  // namespace

void ScreenSaver(Runtime& rt) {
  Machine& m = rt.m;
  std::minstd_rand random(static_cast<std::uint32_t>(m.Millis()) ^ m.BiosTicks());
  std::uniform_int_distribution<int> pick_x(0, 39), pick_y(0, 19);
  m.window_options.sound = false;
  m.window_options.explode = false;

  WindowStyle cover_style;
  cover_style.framed = false;
  cover_style.window_attr = 7;
  PopupWindow cover;
  if (cover.Make(Rect{1, 1, kScreenCols, kScreenRows}, cover_style))
    cover.Show(m.screen, m.window_options);

  WindowStyle box_style;
  box_style.framed = true;
  box_style.frame_attr = rt.Cfg(NewCnf::COLOUR_SET_4, 0);
  box_style.window_attr = rt.Cfg(NewCnf::COLOUR_SET_4, 1);
  box_style.title_attr = rt.Cfg(NewCnf::COLOUR_SET_4, 2);
  box_style.title = " SCREEN SAVER ";
  PopupWindow box;
  if (box.Make(kSaverBox, box_style) && box.Show(m.screen, m.window_options)) {
    m.screen.GotoXY(4, 1);
    m.screen.Write("Display is temporarily blanked");
    m.screen.GotoXY(2, 2);
    m.screen.Write("in order to prevent screen burn-in.");
    m.screen.GotoXY(2, 3);
    m.screen.Write("To re-display screen PRESS ANY KEY.");
  }
  m.screen.SetCursorVisible(false);

  // A mouse click arrives as a key, so a waiting key covers both.
  std::int64_t move_due = m.Millis() + kSaverMoveMs;
  while (!m.KeyPressed()) {
    WaitTenMs(m);
    if (m.Millis() < move_due || !box.Shown()) continue;
    // A move that would leave the screen is not made; another is tried after the next
    // 10 ms, and a successful one starts the next 10 seconds.
    const int dx = pick_x(random) - 21, dy = pick_y(random) - 11;
    if (box.MoveBy(m.screen, dx, dy, m.window_options)) move_due = m.Millis() + kSaverMoveMs;
  }

  m.screen.SetCursorVisible(true);
  m.DiscardKeys();
  box.Erase(m.screen);
  cover.Erase(m.screen);
  m.window_options.sound = rt.Cfg(NewCnf::SOUND_ON) != 0;
  m.window_options.explode = rt.Cfg(NewCnf::EXPLODE_ON) != 0;
}

}  // namespace orv
