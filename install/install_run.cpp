/*
 * Keeps the stack of open windows: a window enters it only once it is shown, and windows leave
 * from the top, because each gives back what it covered.
 */
#include "install/install_run.h"

namespace orv::install {

bool InstallRun::ShowWindow(PopupWindow& w) {
  if (!w.Show(m.screen, m.window_options)) return false;
  shown.push_back(&w);
  return true;
}

void InstallRun::EraseTopWindow() {
  if (shown.empty()) return;
  PopupWindow* w = shown.back();
  shown.pop_back();
  w->Erase(m.screen);
}

void InstallRun::EraseWindow(PopupWindow& w) {
  if (!shown.empty() && shown.back() == &w) EraseTopWindow();
}

}  // namespace orv::install
