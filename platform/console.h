#pragma once
// One way of running the programs: the keyboard, the clock, the speaker and the
// display that the product talks to through the Machine. There are three: the
// terminal (ncurses), the stream console for piped input, and the test console.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/keys.h"
#include "platform/time/clock.h"

namespace orv {

class Screen;

class Console {
 public:
  virtual ~Console() = default;

  // Keyboard.
  virtual bool KeyWaiting() = 0;
  virtual KeyCode TakeKey() = 0;  // only called while KeyWaiting()
  // Throws away keys typed ahead. Piped input counts as typed ahead on purpose and
  // is kept, so the stream console does nothing here.
  virtual void DiscardTypeAhead() {}
  // Called by every wait loop while no key is waiting: sleeps until input arrives
  // or a few milliseconds pass (terminal), advances the virtual clock (tests), or
  // makes Esc available once the input has ended (stream).
  virtual void Idle() = 0;
  // Whether a mouse is present.
  virtual bool MousePresent() { return false; }

  // Clock.
  virtual std::int64_t Millis() = 0;  // monotonic milliseconds
  virtual void Delay(int ms) = 0;
  virtual CivilTime Now() = 0;

  // Speaker.
  virtual void Sound(int hz) = 0;
  virtual void NoSound() = 0;

  // Display. Present may skip frames to bound the refresh rate; Flush shows the
  // screen as it is now.
  virtual void Present(const Screen& s) = 0;
  virtual void Flush(const Screen& s) { Present(s); }
  // The video mode found at start-up: 7 (or 0, 2) for a monochrome display, 3 for colour.
  virtual int VideoMode() = 0;

  // Hands the terminal to a child program and takes it back afterwards.
  virtual void Suspend() {}
  virtual void Resume(const Screen& s) { Flush(s); }

  // Called once when the program ends, after the last screen change.
  virtual void Finish(const Screen& s) { Flush(s); }
  // After Finish: a line below the last screen, where whoever looks at the terminal
  // sees it (why the program ended early and what to do next). Whether it was shown
  // there: only the terminal shows it; the others leave it to standard error.
  virtual bool ShowAfterScreen(std::string_view line) {
    (void)line;
    return false;
  }

  // One line about an error as it happens, for a reader who does not see the screen:
  // written to standard error in stream mode; a terminal shows errors on its screen.
  virtual void ErrorLine(std::string_view line) { (void)line; }
};

}  // namespace orv
