/*
 * Checks how an error code becomes a message and then a timed pop-up window with a tone. The tests
 * run on a rig whose virtual clock, recorded tones and kept frames let them verify text, colours
 * and timing without real waiting. They also cover the wait that a key cuts short.
 */
#include <gtest/gtest.h>

#include "common/error_report.h"
#include "common/keyboard.h"
#include "runtime_fixture.h"

namespace orv {
namespace {

using testing::RuntimeRig;

// With a high byte set, the low byte plays no part in the choice: 0x0D15 and 0x0DFF give the same
// text. A code without a text shows the number of the byte that was used, so 0x0E02 becomes ERROR
// #14 and 0x2000 ERROR #32.
TEST(ErrorMessage, ByTheHighByteWhenSetElseByTheLowByte) {
  struct Case {
    std::uint16_t code;
    const char* message;
  };
  const Case cases[] = {
      {1, "Invalid DOS function code"},
      {2, "File not found"},
      {8, "Not enough memory"},
      {17, "Cannot rename across drives"},
      {18, "ERROR #18"},
      {100, "Disk read error"},
      {103, "File not open"},
      {150, "Disk is write-protected"},
      {162, "Hardware failure"},
      {201, "Range check error"},
      {209, "Overlay file read error"},
      {210, "ERROR #210"},
      {255, "ERROR #255"},
      {0x0100, "Invalid drive number"},
      {0x0215, "Drive not ready"},
      {0x0C00, "General hardware failure"},
      {0x0D15, "Write-protected disk"},
      {0x0DFF, "Write-protected disk"},
      {0x0E02, "ERROR #14"},
      {0x2000, "ERROR #32"},
      {0xFF05, "Data file in use - try again later"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorMessage(c.code), c.message) << c.code;
}

// The extra four columns are a frame and a blank on each side. Length 14 gives 18 columns, 32 to
// 49, with 31 free on either side of an 80-column row; length 76 fills the row completely.
TEST(CentredBox, IsTheTextLengthPlusFourWide) {
  Rect r = CentredBox(14);  // "File not found"
  EXPECT_EQ(r.x1, 32);
  EXPECT_EQ(r.x2, 49);
  EXPECT_EQ(r.y1, 11);
  EXPECT_EQ(r.y2, 13);
  for (int len : {1, 2, 17, 18, 75, 76}) EXPECT_EQ(CentredBox(len).Width(), len + 4) << len;
}

TEST(ReportError, ShowsTheMessageInTheErrorWindowWithTheTone) {
  RuntimeRig r;
  r.m.screen.FastWrite("underneath", 12, 35, 0x07);
  const Screen before = r.m.screen;
  ReportError(r.rt, 2);
  EXPECT_TRUE(r.rt.AbortFlag);
  ASSERT_EQ(r.con.Appearances(testing::ShowsAnyError), 1);
  const Screen* shown = nullptr;
  // The pop-up is gone again when ReportError returns, so its look has to be taken from a recorded
  // frame. The live screen is compared with the earlier copy further down, to show that the
  // covered cells came back.
  for (const auto& f : r.con.frames)
    if (testing::ShowsError(f.screen, "File not found")) shown = &f.screen;
  ASSERT_NE(shown, nullptr);
  // Columns 32 to 49, rows 11 to 13: frame, title, one blank each side of the message.
  EXPECT_EQ(testing::Cols(*shown, 11, 32, 18),
            "\xDA\xC4\xC4\xC4\xC4 ERROR \xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(testing::Cols(*shown, 12, 32, 18), "\xB3 File not found \xB3");
  EXPECT_EQ(testing::Cols(*shown, 13, 32, 1), "\xC0");
  EXPECT_EQ(shown->At(34, 12).attr, 0x1A);  // window attribute
  EXPECT_EQ(shown->At(32, 12).attr, 0x1F);  // frame
  EXPECT_EQ(shown->At(39, 11).attr, 0x1E);  // title
  EXPECT_EQ(shown->At(50, 12).attr, 0x08);  // shadow
  // 68 Hz, 48 Hz after 600 ms, off after 1200 ms; the pop-up goes after 3 seconds.
  ASSERT_EQ(r.con.tones.size(), 3u);
  EXPECT_EQ(r.con.tones[0].hz, 68);
  EXPECT_EQ(r.con.tones[1].hz, 48);
  EXPECT_EQ(r.con.tones[1].at_ms, 600);
  EXPECT_EQ(r.con.tones[2].hz, 0);
  EXPECT_EQ(r.con.tones[2].at_ms, 1200);
  EXPECT_EQ(r.con.Millis(), 3000);
  EXPECT_TRUE(testing::SameCells(r.m.screen, before));
  EXPECT_TRUE(r.m.screen.CursorVisible());
  EXPECT_FALSE(r.m.window_options.shadow);
  EXPECT_TRUE(r.m.window_options.sound);  // SOUND_ON
}

TEST(ReportError, WithoutTheToneWaitsTwoSeconds) {
  RuntimeRig r;
  // A zero in this configuration byte turns the tone off, and the pop-up then stays for 2000 ms
  // instead of 3000.
  r.rt.ConfigRecord[NewCnf::TONE_ON.offset] = 0;
  ReportError(r.rt, 0x0D15);
  EXPECT_TRUE(r.con.tones.empty());
  EXPECT_EQ(r.con.Millis(), 2000);
  EXPECT_EQ(r.con.Appearances(
                [](const Screen& s) { return testing::ShowsError(s, "Write-protected disk"); }),
            1);
}

// The key at 100 ms falls within the first tone, so the second tone and the silence are both
// recorded at 100 with no time between them. The far-off z shows that only one key is taken.
TEST(ReportError, AKeyDuringTheToneEndsItAtOnceAndIsConsumed) {
  RuntimeRig r;
  r.con.Press(key::ForChar('q'), 100);
  r.con.Press(key::ForChar('z'), 100'000);
  ReportError(r.rt, 0xFF05);
  EXPECT_EQ(r.con.Millis(), 100);
  EXPECT_EQ(r.con.KeysLeft(), 1u);  // q consumed, z still to come
  EXPECT_TRUE(r.rt.AbortFlag);
  ASSERT_EQ(r.con.tones.size(), 3u);
  EXPECT_EQ(r.con.tones[1].at_ms, 100);
  EXPECT_EQ(r.con.tones[2].at_ms, 100);
}

// Both starting values are tried because code 0 must leave AbortFlag as it was, neither setting
// nor clearing it.
TEST(ReportError, CodeZeroDoesNothing) {
  for (bool flag : {false, true}) {
    RuntimeRig r;
    r.rt.AbortFlag = flag;
    ReportError(r.rt, 0);
    EXPECT_EQ(r.rt.AbortFlag, flag);
    EXPECT_TRUE(r.con.tones.empty());
    EXPECT_EQ(r.con.Millis(), 0);
    EXPECT_EQ(r.con.Appearances(testing::ShowsAnyError), 0);
  }
}

// The second wait would run to 1250 ms, but the key due at 300 ends it. Zero and negative waits
// return without moving the clock.
TEST(WaitOrKey, CountsMillisecondsAndStopsAtAWaitingKey) {
  RuntimeRig r;
  WaitOrKey(r.rt, 250);
  EXPECT_EQ(r.con.Millis(), 250);
  r.con.Press(key::ForChar('k'), 300);
  WaitOrKey(r.rt, 1000);
  EXPECT_EQ(r.con.Millis(), 300);
  EXPECT_EQ(r.con.KeysLeft(), 1u);  // the key stays
  WaitOrKey(r.rt, 0);
  WaitOrKey(r.rt, -5);
  EXPECT_EQ(r.con.Millis(), 300);
}

}  // namespace
}  // namespace orv
