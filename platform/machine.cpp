/*
 * Passes keyboard and timing calls to the console, presenting the screen before it idles or
 * delays.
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
  // Checked here too, because a key already waiting skips Idle.
  StopIfAsked();
  return con.TakeKey();
}

void Machine::DiscardKeys() { con.DiscardTypeAhead(); }

void Machine::Delay(int ms) {
  con.Present(screen);
  con.Delay(ms);
}

}  // namespace orv
