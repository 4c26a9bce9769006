#include "platform/machine.h"

namespace orv {

bool Machine::KeyPressed() { return con.KeyWaiting(); }

void Machine::Idle() {
  con.Present(screen);
  con.Idle();
}

KeyCode Machine::ReadKey() {
  while (!con.KeyWaiting()) Idle();
  return con.TakeKey();
}

void Machine::DiscardKeys() { con.DiscardTypeAhead(); }

void Machine::Delay(int ms) {
  con.Present(screen);
  con.Delay(ms);
}

}  // namespace orv
