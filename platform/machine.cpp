/*
 * Joins the screen, the console and the stop signal: while a key is awaited, Idle looks for a
 * stop, presents the screen and lets the console idle.
 */
#include "platform/machine.h"

#include "platform/stop_signal.h"

namespace orv {

bool Machine::KeyPressed() { return con.KeyWaiting(); }

void Machine::Idle() {
  StopIfAsked();
  con.Present(screen);
  con.Idle();
}

KeyCode Machine::ReadKey() {
  while (!con.KeyWaiting()) Idle();
  // A key already waiting skips Idle, so a stop is looked for here as well.
  StopIfAsked();
  return con.TakeKey();
}

void Machine::DiscardKeys() { con.DiscardTypeAhead(); }

void Machine::Delay(int ms) {
  con.Present(screen);
  con.Delay(ms);
}

void Machine::SayWait(std::string_view name, bool waiting) {
  if (waiting) {
    for (int c = 1; c <= kScreenCols; ++c) row_under_wait_[c - 1] = screen.At(c, kScreenRows);
    std::string text = " Waiting for another program to let go of " + std::string(name) + " ...";
    // Pads or cuts to the full width, so nothing of the saved row shows beside the message.
    text.resize(kScreenCols, ' ');
    screen.FastWrite(text, kScreenRows, 1, 0x70);
    Flush();
    ErrorLine("waiting for another program to let go of " + std::string(name));
  } else {
    // There is one saved row, so a wait has to end before another is said.
    for (int c = 1; c <= kScreenCols; ++c) screen.At(c, kScreenRows) = row_under_wait_[c - 1];
    Flush();
  }
}

}  // namespace orv
