/*
 * Reports a non-zero code by an error line and a window, then leaves the outcome in two flags of
 * the run, from which the closing in sequence.cpp takes exit status 1.
 */
#include "install/report_error.h"

#include <string>

#include "common/error_report.h"
#include "install/console.h"

namespace orv::install {

namespace {
constexpr std::uint8_t kErrorAttr = 0x07;
}  // namespace

void ReportError(InstallRun& run, std::uint16_t code, std::string_view about) {
  if (code == 0) return;
  Machine& m = run.m;
  const std::string msg = ErrorMessage(code);
  run.ErrorReported = true;
  m.ErrorLine(about.empty() ? msg : std::string(about) + ": " + msg);
  WindowStyle style;
  style.framed = true;
  style.window_attr = style.frame_attr = style.title_attr = kErrorAttr;
  style.title = " ERROR ";
  style.clear = true;
  if (run.ErrorWindow.Make(CentredBox(static_cast<int>(msg.size())), style)) {
    m.screen.SetCursorVisible(false);
    if (run.ShowWindow(run.ErrorWindow)) WriteAt(m, 2, 1, msg);
    ShortBeep(run);
    if (!m.KeyPressed()) m.Delay(1000);
    // Takes the key pressed before or during the delay, so that it does not also answer the prompt
    // that follows.
    if (m.KeyPressed()) ReadKeyCode(run);
    WaitAnyKey(run);
    run.EraseWindow(run.ErrorWindow);
    m.screen.SetCursorVisible(true);
  }
  run.Aborted = true;
}

}  // namespace orv::install
