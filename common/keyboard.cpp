/*
 * Waits for the user by polling for keys; each pass without one gives the machine an idle step and
 * tests for the screen saver. PressAnyKey and GetKey share that loop shape and report Esc through
 * rt.AbortFlag. GetKey also keeps state in rt between calls: LastKey for the last keyboard code
 * and ClockHour for the hour last seen. Its clock line joins a date text, held across passes, with
 * a time text made afresh from the BIOS ticks.
 */
#include "common/keyboard.h"

#include <cmath>

#include "common/clock_line.h"
#include "common/dos_shell.h"
#include "common/screen_saver.h"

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

bool IsMouseButton(KeyCode k) { return k == key::kMouseLeft || k == key::kMouseRight; }

std::string RepeatChar(char c, int n) {
  return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string();
}

void Beep(Runtime& rt) {
  if (!rt.Cfg(NewCnf::SOUND_ON)) return;
  rt.m.Sound(1000);
  rt.m.Delay(400);
  rt.m.NoSound();
}

bool IdleLimitPassed(Runtime& rt, std::int64_t since_ms) {
  // The division drops part minutes, so 419999 ms counts as 6 and does not pass, while 420000 ms
  // counts as 7 and does.
  std::int64_t minutes = (rt.m.Millis() - since_ms) / 60000;
  return minutes > kIdleLimitMinutes;
}

TimeOfDay BiosTimeOfTicks(std::uint32_t ticks) {
  // For example, 65543 ticks come to about 3599.98 seconds, which rounds to 3600 and gives
  // 1:00:00.
  std::int64_t seconds = std::llround(static_cast<double>(ticks) * 5.0 * 65536.0 / 59659.0 / 100.0);
  seconds %= 86400;  // the last half second of the day is midnight, not 24:00:00
  TimeOfDay t;
  t.hours = static_cast<int>(seconds / 3600);
  t.minutes = static_cast<int>(seconds / 60 % 60);
  t.seconds = static_cast<int>(seconds % 60);
  return t;
}

TimeOfDay BiosTime(Machine& m) { return BiosTimeOfTicks(m.BiosTicks()); }

std::string ClockDateText(Runtime& rt) {
  const CivilTime now = rt.m.Now();
  std::string picture = rec::GetText(rt.ConfigRecord.data(), NewCnf::DATE_FORMAT);
  std::string text = "  " + FormatDatePicture(picture, now.day, now.month, now.year) + "  ";
  // A ten-character date makes 14 characters, so the cut takes both trailing blanks and the time
  // follows the date directly.
  if (text.size() > 12) text.resize(12);
  return text;
}

std::string ClockTimeText(Runtime& rt, const TimeOfDay& t) {
  std::string picture = rec::GetText(rt.ConfigRecord.data(), NewCnf::TIME_FORMAT);
  return FormatTimePicture(picture, t.hours, t.minutes, t.seconds);
}

namespace {

void WriteClockLine(Runtime& rt, const std::string& date_text, const TimeOfDay& t) {
  std::string line = date_text + ClockTimeText(rt, t);
  if (line.size() > 32) line.resize(32);
  // Right-aligned: 20 characters start at column 60, and the 32-character limit keeps the start at
  // column 48 or later.
  const int col = kClockLastCol - static_cast<int>(line.size()) + 1;
  rt.m.screen.FastWrite(line, kClockRow, col, rt.Cfg(NewCnf::COLOUR_SET_5, 5));
}

}  // namespace

void PressAnyKey(Runtime& rt) {
  Machine& m = rt.m;
  const std::uint8_t attr = rt.Cfg(NewCnf::NORMAL_ATTR);
  m.screen.SetCursorVisible(false);
  m.screen.FastWrite("  PRESS ANY KEY TO CONTINUE  ", 25, 26,
                     static_cast<std::uint8_t>(attr | 0x80));
  // Keys typed ahead would otherwise end the pause before the prompt is seen.
  m.DiscardKeys();
  std::int64_t idle_start = m.Millis();
  KeyCode k = key::kNone;
  for (;;) {
    // A mouse click arrives as a key, so a waiting key covers both.
    if (m.KeyPressed()) {
      k = m.ReadKey();
      if (k != key::kAltD) break;
      DosShell(rt);
      // Time spent in the shell must not count as idling, or the screen saver could start on
      // return.
      idle_start = m.Millis();
      m.DiscardKeys();
      continue;
    }
    m.Idle();
    if (IdleLimitPassed(rt, idle_start)) {
      ScreenSaver(rt);
      idle_start = m.Millis();
    }
  }
  if (key::IsEsc(k)) rt.AbortFlag = true;
  m.screen.FastWrite(RepeatChar(' ', 29), 25, 26, attr);
  m.screen.SetCursorVisible(true);
}

KeyCode GetKey(Runtime& rt) {
  Machine& m = rt.m;
  // Tested before AbortFlag is cleared or a key is read, so nested prompts all unwind and waiting
  // keys stay unread.
  if (IsModuleKey(static_cast<KeyCode>(rt.LastKey))) {
    rt.AbortFlag = true;
    return key::kEsc;
  }
  std::string date_text = ClockDateText(rt);
  KeyCode k = key::kNone;
  bool found = false;
  rt.AbortFlag = false;
  std::int64_t idle_start = m.Millis();
  while (!found) {
    if (m.KeyPressed()) {
      const KeyCode c = m.ReadKey();
      idle_start = m.Millis();
      if (IsMouseButton(c)) {  // the mouse unit's code; LastKey is the keyboard's
        k = c;
        found = true;
      } else if (c == key::kCtrlC || c == key::kNone) {
        rt.LastKey = 0;
      } else if (c == key::kAltD) {
        DosShell(rt);
        idle_start = m.Millis();
        rt.LastKey = 0;
      } else {
        rt.LastKey = static_cast<std::int16_t>(c);
        k = c;
        // LastKey keeps the module key's own code while the caller sees Esc; the test at the top
        // of the next call relies on that.
        if (IsModuleKey(c)) k = key::kEsc;
        if (key::IsEsc(k)) rt.AbortFlag = true;
        found = true;
      }
      continue;
    }
    m.Idle();
    // Reached only when no key is waiting, so real input goes before the pending Enter.
    if (rt.PendingEnter) {
      rt.PendingEnter = false;
      k = 0x000D;
      found = true;
    }
    if (IdleLimitPassed(rt, idle_start)) {
      ScreenSaver(rt);
      idle_start = m.Millis();
    }
    const TimeOfDay t = BiosTime(m);
    // Midnight changes the hour from 23 to 0, so an hourly rebuild is enough to keep the date
    // current.
    if (t.hours != rt.ClockHour) {
      rt.ClockHour = static_cast<std::uint8_t>(t.hours);
      date_text = ClockDateText(rt);
    }
    WriteClockLine(rt, date_text, t);
  }
  return k;
}

}  // namespace orv
