#pragma once
// Test support: a test console that notes the screen while the program waits, sounds a
// tone or presents it, so that pop-ups can be read while they stand; and a conversion
// run of the set ACME on it.
#include <string>
#include <string_view>
#include <vector>

#include "convert/run.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"
#include "platform/screen/screen.h"
#include "platform/test_console.h"
#include "support/test_run.h"

namespace orv::testing {

class WatchingConsole : public TestConsole {
 public:
  const Screen* screen = nullptr;       // the screen noted at delays and tones
  std::vector<std::string> at_delay;    // row 11 + "|" + row 12 at each delay
  std::vector<std::string> at_tone;     // row 11 + "|" + row 12 at each tone that starts
  std::vector<std::string> at_present;  // the whole screen at each present
  void Present(const Screen& s) override {
    at_present.push_back(s.Text());
    TestConsole::Present(s);
  }
  void Delay(int ms) override {
    if (screen) at_delay.push_back(screen->RowText(11) + "|" + screen->RowText(12));
    TestConsole::Delay(ms);
  }
  void Sound(int hz) override {
    if (screen) at_tone.push_back(screen->RowText(11) + "|" + screen->RowText(12));
    TestConsole::Sound(hz);
  }
};

// Whether a noted screen (or any text) holds a part.
inline bool Contains(const std::string& s, std::string_view part) {
  return s.find(part) != std::string::npos;
}

// A conversion run on the watching console, in a scratch directory, with the set's
// name ACME (also the name of the in-memory tables' set).
struct WatchedRun {
  WatchedRun() : dos(DriveMap{}, dir.path()), m(con, dos), run(m) {
    con.screen = &m.screen;
    run.DataSetName = "ACME";
    run.TableSetName = "ACME";
  }
  ScratchDir dir;
  WatchingConsole con;
  Dos dos;
  Machine m;
  Run run;
};

}  // namespace orv::testing
