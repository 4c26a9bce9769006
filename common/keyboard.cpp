#include "common/keyboard.h"

namespace orv {

bool IsModuleKey(KeyCode k) {
  switch (k) {
    case key::kAltA:
    case key::kAltC:
    case key::kAltF:
    case key::kAltG:
    case key::kAltI:
    case key::kAltO:
    case key::kAltP:
    case key::kAltQ:
    case key::kAltR:
    case key::kAltS:
    case key::kAltY:
      return true;
    default:
      return false;
  }
}

std::string RepeatChar(char c, int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string(); }

void Beep(Runtime& rt) {
  if (!rt.Cfg(NewCnf::SOUND_ON)) return;
  rt.m.Sound(1000);
  rt.m.Delay(400);
  rt.m.NoSound();
}

bool IdleLimitPassed(Runtime& rt, std::int64_t since_ms) {
  std::int64_t minutes = (rt.m.Millis() - since_ms) / 60000;
  return minutes > kIdleLimitMinutes;
}

void PressAnyKey(Runtime& rt) {
  Machine& m = rt.m;
  const std::uint8_t attr = rt.Cfg(NewCnf::NORMAL_ATTR);
  const bool cursor = m.screen.CursorVisible();
  m.screen.SetCursorVisible(false);
  m.screen.FastWrite("  PRESS ANY KEY TO CONTINUE  ", 25, 26, static_cast<std::uint8_t>(attr | 0x80));
  m.DiscardKeys();
  KeyCode k = key::kNone;
  for (;;) {
    if (m.KeyPressed()) {
      k = m.ReadKey();
      if (k == key::kAltD) {
        m.DiscardKeys();
        continue;
      }
      break;
    }
    m.Idle();
  }
  if (key::IsEsc(k)) rt.AbortFlag = true;
  m.screen.FastWrite(RepeatChar(' ', 29), 25, 26, attr);
  m.screen.SetCursorVisible(cursor);
}

KeyCode GetKey(Runtime& rt) {
  Machine& m = rt.m;
  if (IsModuleKey(static_cast<KeyCode>(rt.LastKey))) {
    rt.AbortFlag = true;
    return key::kEsc;
  }
  rt.AbortFlag = false;
  for (;;) {
    if (m.KeyPressed()) {
      KeyCode k = m.ReadKey();
      if (k == key::kCtrlC || k == 0 || k == key::kAltD) {
        rt.LastKey = 0;
        continue;
      }
      rt.LastKey = static_cast<std::int16_t>(k);
      if (IsModuleKey(k)) {
        rt.AbortFlag = true;
        return key::kEsc;
      }
      if (key::IsEsc(k)) rt.AbortFlag = true;
      return k;
    }
    m.Idle();
    if (rt.PendingEnter) {
      rt.PendingEnter = false;
      return 0x000D;
    }
  }
}

}  // namespace orv
