/*
 * Tests the message box that stays up until its owner erases it. ShowMessage draws into a
 * PopupWindow held by the caller, and Erase then puts back the cells it covered. When no window
 * can be made, the caller's window stays unshown and a beep is the signal.
 */
#include "common/message_box.h"

#include <gtest/gtest.h>

#include "common/error_report.h"
#include "runtime_fixture.h"

namespace orv {
namespace {

using testing::Cols;
using testing::RuntimeRig;

TEST(ShowMessage, CentredBoxInTheMessageAttributesThatStaysUntilErased) {
  RuntimeRig r;
  r.m.screen.FastWrite(std::string(80, '.'), 12, 1, 0x07);
  const Screen before = r.m.screen;
  PopupWindow w;
  ShowMessage(r.rt, "NOTE", "Converting payroll", w);  // 18 characters: columns 30 to 51
  ASSERT_TRUE(w.Shown());
  const Screen& s = r.m.screen;
  EXPECT_EQ(Cols(s, 11, 30, 22),
            "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4 NOTE \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(Cols(s, 12, 30, 22), "\xB3 Converting payroll \xB3");
  EXPECT_EQ(s.At(30, 12).attr, 0x1E);  // frame: first byte of COLOUR_SET_4
  EXPECT_EQ(s.At(33, 12).attr, 0x1F);  // window: second
  EXPECT_EQ(s.At(39, 11).attr, 0x1E);  // title: third
  EXPECT_EQ(s.At(52, 12).attr, 0x08);  // shadow
  EXPECT_TRUE(s.CursorVisible());      // the cursor as it was
  // The box has a shadow, yet the shared window options must read as usual afterwards, or later
  // windows would inherit its settings.
  EXPECT_FALSE(r.m.window_options.shadow);
  EXPECT_TRUE(r.m.window_options.sound);
  EXPECT_TRUE(r.con.tones.empty());
  w.Erase(r.m.screen);
  EXPECT_TRUE(testing::SameCells(r.m.screen, before));
}

TEST(ShowMessage, ABoxThatCannotBeMadeBeeps) {
  RuntimeRig r;
  PopupWindow w;
  // With frame and blanks this needs 79 + 4 = 83 columns, more than the screen's 80.
  ShowMessage(r.rt, "TOO WIDE", std::string(79, 'x'), w);
  EXPECT_FALSE(w.Shown());
  ASSERT_EQ(r.con.tones.size(), 2u);
  EXPECT_EQ(r.con.tones[0].hz, 1000);
}

}  // namespace
}  // namespace orv
