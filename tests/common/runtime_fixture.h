#pragma once
// Test support for the runtime services: a test console that keeps every screen it is
// shown (with the virtual time), the screen at each key taken and at each hand-over of
// the terminal, and a rig of scratch directory, machine and run-wide state.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"
#include "platform/screen/screen.h"
#include "platform/test_console.h"
#include "support/test_run.h"

namespace orv::testing {

inline bool SameCells(const Screen& a, const Screen& b) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col)
      if (!(a.At(col, row) == b.At(col, row))) return false;
  return true;
}

// Columns col .. col + len - 1 of a row, as text.
inline std::string Cols(const Screen& s, int row, int col, int len) {
  return s.RowText(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(len));
}

struct Frame {
  std::int64_t at_ms;
  Screen screen;
};

class RecordingConsole : public TestConsole {
 public:
  void Watch(const Screen* s) { screen_ = s; }

  void Present(const Screen& s) override {
    TestConsole::Present(s);
    Record(s);
  }
  KeyCode TakeKey() override {
    if (screen_) {
      Record(*screen_);
      key_screens.push_back(*screen_);
    }
    return TestConsole::TakeKey();
  }
  void Suspend() override {
    TestConsole::Suspend();
    if (screen_) suspend_screens.push_back(*screen_);
  }
  void Idle() override {
    TestConsole::Idle();
    if (on_idle) on_idle(Millis());
  }

  // How many times the condition became true from one recorded screen to the next.
  int Appearances(const std::function<bool(const Screen&)>& shows) const {
    int n = 0;
    bool before = false;
    for (const Frame& f : frames) {
      bool now = shows(f.screen);
      if (now && !before) ++n;
      before = now;
    }
    return n;
  }

  std::vector<Frame> frames;            // every different screen presented or read from
  std::vector<Screen> key_screens;      // the screen when each key was taken
  std::vector<Screen> suspend_screens;  // the screen when the terminal was handed over
  std::function<void(std::int64_t)> on_idle;

 private:
  void Record(const Screen& s) {
    if (!frames.empty() && SameCells(frames.back().screen, s)) return;
    frames.push_back({Millis(), s});
  }
  const Screen* screen_ = nullptr;
};

// The error pop-up with a message (rows 11 to 13 of the screen).
inline bool ShowsError(const Screen& s, std::string_view message) {
  return s.RowText(11).find(" ERROR ") != std::string::npos &&
         s.RowText(12).find(std::string(1, ' ').append(message).append(1, ' ')) != std::string::npos;
}
inline bool ShowsAnyError(const Screen& s) {
  return s.RowText(11).find(" ERROR ") != std::string::npos;
}
// The acknowledgement on row 25: both texts side by side from column 14.
inline constexpr std::string_view kAcknowledgement = " CORRECT AND  PRESS ANY KEY TO CONTINUE  ";
inline bool ShowsAcknowledgement(const Screen& s) {
  return Cols(s, 25, 14, static_cast<int>(kAcknowledgement.size())) == kAcknowledgement;
}

// A scratch directory as the current directory, a recording test console and the
// run-wide state R (Runtime, or the conversion's Run).
template <typename R>
struct Rig {
  Rig() : dos(DriveMap{}, dir.path()), m(con, dos), rt(m) {
    con.Watch(&m.screen);
    con.discard_drops_script = true;  // as the keyboard of a terminal
  }
  ScratchDir dir;
  RecordingConsole con;
  Dos dos;
  Machine m;
  R rt;
};

using RuntimeRig = Rig<Runtime>;

}  // namespace orv::testing
