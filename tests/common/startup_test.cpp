#include "common/startup.h"

#include <gtest/gtest.h>

#include "common/guarded_io.h"
#include "common/keyboard.h"
#include "common/outcome.h"
#include "runtime_fixture.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::RuntimeRig;

TEST(StartUp, MarkerFileNameTakesTheThirdParameter) {
  struct Case {
    std::vector<std::string> args;
    const char* name;
  };
  const Case cases[] = {
      {{}, "ORV.TMP"},
      {{"a"}, "ORV.TMP"},
      {{"a", "b"}, "ORV.TMP"},
      {{"a", "b", "3"}, "ORV3.TMP"},
      {{"a", "b", "3", "4"}, "ORV3.TMP"},
      {{"a", "b", "..\\..\\X"}, "ORV....X.TMP"},
      {{"a", "b", "/tmp/evil"}, "ORVtmpevil.TMP"},
      {{"a", "b", "C:Z"}, "ORVCZ.TMP"},
  };
  // Backslashes, slashes and colons are dropped from the parameter while dots stay, so "..\..\X"
  // becomes "....X" and the name has no directory part.
  for (const Case& c : cases) {
    RuntimeRig r;
    r.m.args = c.args;
    EXPECT_EQ(MarkerFileName(r.m), c.name);
  }
}

TEST(StartUp, WritesTwoMarkerRecordsWithZerosAfterTheValues) {
  RuntimeRig r;
  r.con.start.hour = 14;
  r.con.start.minute = 30;
  r.con.start.second = 5;
  r.m.screen.SetTextAttr(0x1E);
  StartUp(r.rt);
  const std::int32_t t = 14 * 3600 + 30 * 60 + 5;  // 52205 = 0x0000CBED
  EXPECT_EQ(r.rt.StartTime, t);
  EXPECT_EQ(r.rt.ClockHour, 14);
  EXPECT_EQ(r.rt.StartAttr, 0x1E);
  // Two records of 128 bytes. The time stands low byte first at offset 0, and again at 129 behind
  // the attribute byte; its upper two bytes are zero for this value.
  Bytes expected(256, 0);
  expected[0] = 0xED;
  expected[1] = 0xCB;
  expected[128] = 0x1E;
  expected[129] = 0xED;
  expected[130] = 0xCB;
  EXPECT_EQ(r.dir.Read("ORV.TMP"), expected);
  EXPECT_EQ(r.dos.PendingResult(), 0);
}

TEST(StartUp, ThirdParameterNamesTheMarker) {
  RuntimeRig r;
  r.m.args = {"x", "y", "3"};
  StartUp(r.rt);
  EXPECT_TRUE(r.dir.Exists("ORV3.TMP"));
  EXPECT_FALSE(r.dir.Exists("ORV.TMP"));
}

TEST(StartUp, AnExistingMarkerKeepsItsContent) {
  RuntimeRig r;
  // The name is in lower case on purpose: the marker must be found whatever its case, and no
  // second file may appear beside it.
  r.dir.Write("orv.tmp", Bytes{1, 2, 3});
  StartUp(r.rt);
  EXPECT_EQ(r.dir.Files(), std::vector<std::string>{"orv.tmp"});
  EXPECT_EQ(r.dir.Read("orv.tmp"), (Bytes{1, 2, 3}));
}

// The work under way met the failure all the same: its outcome is not done.
TEST(StartUp, AFailedMarkerIsNeitherReportedNorLeftPending) {
  RuntimeRig r;
  r.dos.InjectFault({0, "ORV.TMP", doserr::kWriteProtect, critical::kWriteProtect});
  const OutcomeWatch watch(r.rt);
  StartUp(r.rt);
  EXPECT_FALSE(r.dir.Exists("ORV.TMP"));
  EXPECT_EQ(r.dos.PendingResult(), 0);
  EXPECT_FALSE(r.rt.AbortFlag);
  EXPECT_TRUE(r.con.tones.empty());
  EXPECT_EQ(r.con.Appearances(testing::ShowsAnyError), 0);
  EXPECT_EQ(r.rt.FirstReportedCode, 0);
  EXPECT_EQ(watch.Result(), (Outcome{13 * 256 + doserr::kWriteProtect, "ORV.TMP"}));
  // Nothing of it reaches the next check, not even the critical error beside it.
  EXPECT_TRUE(CheckIo(r.rt));
  EXPECT_EQ(r.con.Appearances(testing::ShowsAnyError), 0);
}

TEST(StartUp, SetsTheKeyReaderStateAndTheDosSwitches) {
  RuntimeRig r;
  // Each of these starts with the value StartUp must change, so a forgotten reset shows.
  r.rt.AbortFlag = true;
  r.rt.PendingEnter = true;
  r.rt.LastKey = 0x1E00;
  r.dos.ctrl_break_check = true;
  StartUp(r.rt);
  EXPECT_FALSE(r.rt.AbortFlag);
  EXPECT_FALSE(r.rt.PendingEnter);
  EXPECT_EQ(r.rt.LastKey, 0);
  // The old break setting has to be saved before it is switched off; the other order would store
  // false.
  EXPECT_TRUE(r.rt.SavedBreak);
  EXPECT_FALSE(r.dos.ctrl_break_check);
  EXPECT_TRUE(r.dos.write_verify);
  EXPECT_TRUE(r.m.window_options.explode);
  EXPECT_TRUE(r.m.editor.cursor_at_start);
  EXPECT_TRUE(r.m.editor.insert_mode);
  EXPECT_TRUE(r.m.editor.f10_accepts);
  EXPECT_TRUE(r.m.editor.answer_marker);
  EXPECT_TRUE(r.m.editor.echo_answer);
}

// The line editor's key hook is the product's key reader: a module key comes back as
// Esc, and so does the next read, until LastKey is cleared.
TEST(StartUp, HooksTheKeyReaderIntoTheLineEditor) {
  RuntimeRig r;
  StartUp(r.rt);
  ASSERT_TRUE(r.m.editor.read_key);
  r.con.Press(key::kAltG);
  r.con.Press(key::ForChar('q'));
  EXPECT_EQ(r.m.editor.read_key(), key::kEsc);
  // This Esc is given without taking 'q' from the queue, which is why 'q' is still there once
  // LastKey is cleared.
  EXPECT_EQ(r.m.editor.read_key(), key::kEsc);
  EXPECT_TRUE(r.rt.AbortFlag);
  r.rt.LastKey = 0;
  EXPECT_EQ(r.m.editor.read_key(), key::ForChar('q'));
}

TEST(StartUp, BoundsOfTheCurrentMonth) {
  struct Case {
    int month, year;
    DayNumber first, last;
  };
  // 1 January 1988 is day 141714.
  const Case cases[] = {
      {2, 1988, 141745, 141773},   // 1 and 29 February 1988
      {2, 1989, 142111, 142138},   // 1 and 28 February 1989
      {4, 1988, 141805, 141834},   // 1 and 30 April 1988
      {12, 1988, 142049, 142079},  // 1 and 31 December 1988
  };
  // Day numbers rise by one a day: 1 February 1988 is 141714 + 31 = 141745, and 28 days later is
  // the 29th, 141773. For February 1989 the 366 days of 1988 are added first.
  for (const Case& c : cases) {
    RuntimeRig r;
    r.con.start.month = c.month;
    r.con.start.year = c.year;
    // A day inside the month, so today's date can pass for neither bound.
    r.con.start.day = 10;
    StartUp(r.rt);
    EXPECT_EQ(r.rt.FirstOfMonth, c.first) << c.month << "/" << c.year;
    EXPECT_EQ(r.rt.LastOfMonth, c.last) << c.month << "/" << c.year;
  }
  // 2100 is not a leap year: the last day of its February is the 28th, a real date.
  EXPECT_EQ(LastDayOfMonth(2, 2100), 28);
  // 2000 is divisible by 400 and so a leap year, unlike 2100.
  EXPECT_EQ(LastDayOfMonth(2, 2000), 29);
  EXPECT_EQ(LastDayOfMonth(9, 1999), 30);
  EXPECT_EQ(LastDayOfMonth(7, 1999), 31);
}

}  // namespace
}  // namespace orv
