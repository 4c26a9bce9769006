/*
 * Tests the two ways of waiting for a key, PressAnyKey and GetKey, together with what goes on
 * during the wait: the blinking prompt, the clock line, the screen saver and the command shell.
 * Keys are queued with times on a simulated millisecond clock, so minutes of idling cost no real
 * time. AbortFlag and LastKey in the runtime carry results from one call to the next, and several
 * tests preset them to show which calls change them. The remaining tests cover the helpers for
 * time, pictures, repeated characters and sound.
 */
#include "common/keyboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/clock_line.h"
#include "common/dos_shell.h"
#include "runtime_fixture.h"

namespace orv {
namespace {

using testing::Cols;
using testing::RuntimeRig;

// 29 characters with the blanks at both ends, which is why the tests read 29 columns from column
// 26.
constexpr std::string_view kPrompt = "  PRESS ANY KEY TO CONTINUE  ";
constexpr std::int64_t kMinute = 60'000;

bool ShowsSaver(const Screen& s) {
  return s.RowText(11).find(" SCREEN SAVER ") != std::string::npos;
}
bool ShowsPrompt(const Screen& s) { return Cols(s, 25, 26, 29) == kPrompt; }

// A command interpreter for the tests: notes where it ran and with how many words.
std::string FakeShell(const RuntimeRig& r) {
  std::filesystem::path p = r.dir / "fake-shell.sh";
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // is made executable and run. Its output path is relative, so shell-ran lands in whatever
  // directory the shell was started in.
  std::ofstream(p) << "#!/bin/sh\npwd > shell-ran\necho $# >> shell-ran\n";
  ::chmod(p.c_str(), 0755);
  return p.string();
}

TEST(PressAnyKey, BlinksOnRow25AndEscSetsAbortFlag) {
  struct Case {
    KeyCode key;
    bool flag_before, flag_after;
  };
  // Esc sets the flag and other keys leave it as it was, even when it was already true. GetKey
  // differs: an ordinary key there clears it.
  const Case cases[] = {
      {key::kEsc, false, true},          {key::kEsc, true, true},
      {key::ForChar('y'), false, false}, {key::ForChar('y'), true, true},
      {key::kEnter, false, false},       {key::kMouseLeft, false, false},
  };
  for (const Case& c : cases) {
    RuntimeRig r;
    r.rt.AbortFlag = c.flag_before;
    r.con.Press(key::ForChar('t'));  // typed ahead: thrown away
    r.con.Press(c.key, 500);
    PressAnyKey(r.rt);
    EXPECT_EQ(r.rt.AbortFlag, c.flag_after) << c.key;
    EXPECT_EQ(r.con.KeysLeft(), 0u);
    ASSERT_EQ(r.con.key_screens.size(), 1u);
    const Screen& at_key = r.con.key_screens[0];
    EXPECT_TRUE(ShowsPrompt(at_key));
    EXPECT_EQ(at_key.At(26, 25).attr, 0xFF);  // NORMAL_ATTR 127 with the blink bit
    EXPECT_FALSE(at_key.CursorVisible());
    EXPECT_EQ(Cols(r.m.screen, 25, 26, 29), std::string(29, ' '));
    EXPECT_EQ(r.m.screen.At(26, 25).attr, 127);
    EXPECT_TRUE(r.m.screen.CursorVisible());
  }
}

// The idle limit: more than 6 whole minutes since the last key.
TEST(IdleLimit, SaverStartsAfterSevenIdleMinutesNotAfterSix) {
  struct Case {
    bool get_key;  // GetKey, else PressAnyKey
    std::int64_t key_at;
    bool saver;
  };
  // The limit is tried from both sides: a key at 419,990 ms comes just before the saver, one at
  // 420,500 ms half a second into it.
  const Case cases[] = {
      {true, 6 * kMinute, false},       {true, 7 * kMinute - 10, false},
      {true, 7 * kMinute + 500, true},  {false, 6 * kMinute, false},
      {false, 7 * kMinute - 10, false}, {false, 7 * kMinute + 500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.get_key ? "GetKey " : "PressAnyKey ") + std::to_string(c.key_at));
    RuntimeRig r;
    const KeyCode first = key::ForChar('1'), second = key::ForChar('2');
    r.con.Press(first, c.key_at);
    // A minute behind the first key. Without the saver the first key answers the call and this one
    // stays queued; with it the first key is spent on ending the saver and this one answers.
    r.con.Press(second, c.key_at + kMinute);
    KeyCode got = 0;
    if (c.get_key) {
      got = GetKey(r.rt);
    } else {
      PressAnyKey(r.rt);
    }
    EXPECT_EQ(r.con.Appearances(ShowsSaver), c.saver ? 1 : 0);
    // The key that ends the saver does nothing else.
    EXPECT_EQ(r.con.KeysLeft(), c.saver ? 0u : 1u);
    if (c.get_key) {
      EXPECT_EQ(got, c.saver ? second : first);
    }
    if (c.saver) {
      for (const auto& f : r.con.frames)
        if (ShowsSaver(f.screen)) {
          EXPECT_EQ(f.at_ms, 7 * kMinute);
          break;
        }
    }
  }
}

TEST(PressAnyKey, AltDOpensTheShellAndThePromptIsStillWaiting) {
  RuntimeRig r;
  r.m.env["COMSPEC"] = FakeShell(r);
  // Must be back on the screen after the shell, as the second key screen shows.
  r.m.screen.FastWrite("some screen", 3, 5, 0x1E);
  r.con.Press(key::kAltD, 100);
  r.con.Press(key::kEsc, 5'000);
  PressAnyKey(r.rt);
  EXPECT_EQ(r.con.suspends, 1);
  std::ifstream ran(r.dir / "shell-ran");
  std::string where, words;
  std::getline(ran, where);
  std::getline(ran, words);
  // The path is made canonical because the shell's pwd may print it with symbolic links resolved.
  EXPECT_EQ(where, std::filesystem::canonical(r.dir.path()).string());
  EXPECT_EQ(words, "0");  // an empty command line
  // The Esc after the shell answered the prompt, which was back on row 25.
  EXPECT_TRUE(r.rt.AbortFlag);
  ASSERT_EQ(r.con.key_screens.size(), 2u);
  EXPECT_TRUE(ShowsPrompt(r.con.key_screens[1]));
  EXPECT_EQ(Cols(r.con.key_screens[1], 3, 5, 11), "some screen");
}

TEST(GetKey, ModuleKeysBecomeEscUntilLastKeyIsCleared) {
  const KeyCode modules[] = {0x1E00, 0x2E00, 0x2100, 0x2200, 0x1700, 0x1800,
                             0x1900, 0x1000, 0x1300, 0x1F00, 0x1500};
  for (KeyCode k : modules) {
    RuntimeRig r;
    r.con.Press(k);
    EXPECT_EQ(GetKey(r.rt), key::kEsc) << k;
    EXPECT_TRUE(r.rt.AbortFlag);
    // LastKey keeps the module key itself while the caller gets Esc. As long as it stays there,
    // further calls return Esc at once and leave the queue alone; setting it to 0 makes GetKey
    // read again.
    EXPECT_EQ(static_cast<KeyCode>(r.rt.LastKey), k);
    r.con.Press(key::ForChar('a'));
    // Cleared by hand so that the next call can be seen to set it again.
    r.rt.AbortFlag = false;
    EXPECT_EQ(GetKey(r.rt), key::kEsc);
    EXPECT_TRUE(r.rt.AbortFlag);
    EXPECT_EQ(r.con.KeysLeft(), 1u);  // nothing was read
    r.rt.LastKey = 0;
    EXPECT_EQ(GetKey(r.rt), key::ForChar('a'));
    EXPECT_FALSE(r.rt.AbortFlag);
  }
  for (KeyCode k : {key::kAltD, key::kAltX, key::kEsc, key::kF1}) EXPECT_FALSE(IsModuleKey(k));
}

TEST(GetKey, IgnoresCtrlCAndCodeZeroAndSetsLastKey) {
  RuntimeRig r;
  r.con.Press(key::kCtrlC);
  r.con.Press(0);
  r.con.Press(key::ForChar('b'));
  // Preset so that the ordinary key can be seen to clear it; one call skips the first two keys and
  // returns the third.
  r.rt.AbortFlag = true;
  EXPECT_EQ(GetKey(r.rt), key::ForChar('b'));
  EXPECT_EQ(static_cast<KeyCode>(r.rt.LastKey), key::ForChar('b'));
  EXPECT_FALSE(r.rt.AbortFlag);
  r.con.Press(key::kEsc);
  EXPECT_EQ(GetKey(r.rt), key::kEsc);
  EXPECT_TRUE(r.rt.AbortFlag);
}

TEST(GetKey, AltDRunsTheShellAndGoesOnWaiting) {
  RuntimeRig r;
  r.m.env["COMSPEC"] = FakeShell(r);
  r.con.Press(key::kAltD, 50);
  r.con.Press(key::ForChar('c'), 2'000);
  EXPECT_EQ(GetKey(r.rt), key::ForChar('c'));
  EXPECT_EQ(r.con.suspends, 1);
  EXPECT_TRUE(r.dir.Exists("shell-ran"));
}

TEST(GetKey, PendingEnterGivesEnterOnceWithoutWaiting) {
  RuntimeRig r;
  r.rt.PendingEnter = true;
  // A marker that is not a module key: it must survive the pending Enter, and it does not stop the
  // second GetKey from reading. The queue is empty at first, so a call that waited would push the
  // clock past 10 ms.
  r.rt.LastKey = 0x1234;
  EXPECT_EQ(GetKey(r.rt), 0x000D);
  EXPECT_FALSE(r.rt.PendingEnter);
  EXPECT_EQ(r.rt.LastKey, 0x1234);
  EXPECT_LE(r.con.Millis(), 10);
  r.con.Press(key::ForChar('n'), 100);
  EXPECT_EQ(GetKey(r.rt), key::ForChar('n'));
}

TEST(GetKey, MouseButtonIsTheMouseUnitsCode) {
  RuntimeRig r;
  r.rt.LastKey = static_cast<std::int16_t>(key::ForChar('z'));
  r.con.Press(key::kMouseLeft, 30);
  EXPECT_EQ(GetKey(r.rt), key::kMouseLeft);
  // A mouse click is returned to the caller but does not replace the last key typed.
  EXPECT_EQ(static_cast<KeyCode>(r.rt.LastKey), key::ForChar('z'));
}

TEST(GetKey, ClockLineEndsInColumn79InTheClockAttribute) {
  struct Case {
    bool mono;
    const char* date_picture;
    const char* line;
    std::uint8_t attr;
  };
  const Case cases[] = {
      {false, "mm-dd-yy", "  06-15-88  10:00:01am", 0x70},
      {false, "dd.mm.yy", "  15.06.88  10:00:01am", 0x70},
      {true, "mm-dd-yy", "  06-15-88  10:00:01am", 0x0F},
  };
  for (const Case& c : cases) {
    RuntimeRig r;
    r.rt.ConfigRecord = DefaultConfigRecord(c.mono);
    rec::SetText(r.rt.ConfigRecord.data(), NewCnf::DATE_FORMAT, c.date_picture);
    r.con.Press(key::ForChar('x'), 1'500);
    GetKey(r.rt);
    ASSERT_EQ(r.con.key_screens.size(), 1u);
    const Screen& s = r.con.key_screens[0];
    // 22 characters, so the line starts at column 80 - 22 = 58 and leaves column 80 blank.
    const int len = static_cast<int>(std::string_view(c.line).size());
    EXPECT_EQ(Cols(s, 24, 80 - len, len), c.line);
    EXPECT_EQ(Cols(s, 24, 1, 80 - len), std::string(static_cast<std::size_t>(80 - len), ' '));
    EXPECT_EQ(Cols(s, 24, 80, 1), " ");
    EXPECT_EQ(s.At(80 - len, 24).attr, c.attr);
    EXPECT_EQ(s.At(79, 24).attr, c.attr);
  }
}

// The date text is built when GetKey starts and again only when the hour changes. The
// BIOS time rounds to the nearest second, so the hour turns at 13:59:59.5.
TEST(GetKey, DateTextIsRebuiltOnlyWhenTheHourChanges) {
  RuntimeRig r;
  r.con.start.hour = 13;
  r.con.start.minute = 59;
  r.con.start.second = 59;
  // Matches the starting hour, so the first change of hour is the one at 500 ms.
  r.rt.ClockHour = 13;
  std::string at_400, at_1800;
  r.con.on_idle = [&](std::int64_t ms) {
    // Changes the picture in mid-wait. The text at 400 ms must still have the old form, and the
    // one at 1,800 ms, after the hour has turned, the new one.
    if (ms == 200) rec::SetText(r.rt.ConfigRecord.data(), NewCnf::DATE_FORMAT, "dd.mm.yy");
    if (ms == 400) at_400 = Cols(r.m.screen, 24, 58, 22);
    if (ms == 1800) at_1800 = Cols(r.m.screen, 24, 58, 22);
  };
  r.con.Press(key::ForChar('x'), 2'000);
  GetKey(r.rt);
  EXPECT_EQ(r.rt.ClockHour, 14);
  EXPECT_EQ(at_400, "  06-15-88  01:59:59pm");
  EXPECT_EQ(at_1800, "  15.06.88  02:00:01pm");
}

TEST(BiosTime, TicksGiveTheTimeOfDayToTheNearestSecond) {
  EXPECT_EQ(BiosTimeOfTicks(0).seconds, 0);
  TimeOfDay one = BiosTimeOfTicks(18);  // 0.988 s
  EXPECT_EQ(one.seconds, 1);
  TimeOfDay hour = BiosTimeOfTicks(65543);  // 3599.98 s
  EXPECT_EQ(hour.hours, 1);
  EXPECT_EQ(hour.minutes, 0);
  EXPECT_EQ(hour.seconds, 0);
  // Rounding gives 86,400 seconds, which has to wrap to 0 and not come out as hour 24.
  TimeOfDay last = BiosTimeOfTicks(1573039);  // 86399.99 s: midnight
  EXPECT_EQ(last.hours, 0);
  EXPECT_EQ(last.minutes, 0);
  EXPECT_EQ(last.seconds, 0);
  // Every second of the day comes back from the machine's tick count.
  for (int s = 0; s < 86400; ++s) {
    CivilTime t;
    t.hour = s / 3600;
    t.minute = s / 60 % 60;
    t.second = s % 60;
    // A tick lasts about 55 ms, so turning a whole second into ticks shifts it by far less than
    // half a second and rounding brings it back.
    TimeOfDay b = BiosTimeOfTicks(TicksOfDay(t));
    ASSERT_EQ(b.hours * 3600 + b.minutes * 60 + b.seconds, s);
  }
}

TEST(ClockPictures, DateAndTimePicturesAreFilledIn) {
  EXPECT_EQ(FormatDatePicture("mm-dd-yy", 15, 6, 1988), "06-15-88");
  EXPECT_EQ(FormatDatePicture("dd.mm.yy", 5, 11, 2003), "05.11.03");
  // Capital letters work like small ones, and yyyy gives the full year where yy gives two digits.
  EXPECT_EQ(FormatDatePicture("DD/MM/yyyy", 1, 2, 1999), "01/02/1999");
  EXPECT_EQ(FormatDatePicture("", 1, 2, 1999), "");
  struct Case {
    const char* picture;
    int h, m, s;
    const char* text;
  };
  // A t in the picture switches to the 12-hour clock, where hours 0 and 12 both read 12; without
  // it 23 stays 23. The case of te sets the case of am or pm, and a single h drops the leading
  // zero.
  const Case cases[] = {
      {"hh:mm:sste", 14, 5, 9, "02:05:09pm"}, {"hh:mm:sste", 0, 30, 0, "12:30:00am"},
      {"hh:mm:sste", 12, 0, 0, "12:00:00pm"}, {"hh:mm:sste", 11, 59, 59, "11:59:59am"},
      {"hh:mm:ssTE", 23, 1, 2, "11:01:02PM"}, {"hh:mm t", 9, 7, 0, "09:07 a"},
      {"hh:mm:ss", 23, 1, 2, "23:01:02"},     {"h.mm", 7, 3, 0, "7.03"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatTimePicture(c.picture, c.h, c.m, c.s), c.text) << c.picture;
}

TEST(RepeatChar, GivesNCopies) {
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar(' ', 29), std::string(29, ' '));
  EXPECT_EQ(RepeatChar('\xC4', 255).size(), 255u);
  // Passed on as a string length, -1 would turn into a huge unsigned count, so it has to give an
  // empty text.
  EXPECT_EQ(RepeatChar('-', -1), "");
}

TEST(Beep, SoundsOnlyWithSoundOn) {
  RuntimeRig r;
  Beep(r.rt);
  ASSERT_EQ(r.con.tones.size(), 2u);
  EXPECT_EQ(r.con.tones[0].hz, 1000);
  // A frequency of 0 ends the tone, here after 400 ms.
  EXPECT_EQ(r.con.tones[1].hz, 0);
  EXPECT_EQ(r.con.tones[1].at_ms, 400);
  r.rt.ConfigRecord[NewCnf::SOUND_ON.offset] = 0;
  Beep(r.rt);
  EXPECT_EQ(r.con.tones.size(), 2u);
}

}  // namespace
}  // namespace orv
