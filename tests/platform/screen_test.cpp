/*
 * Exercises text output on a Screen and the PopupWindow that draws over one, reading cells back
 * instead of using a terminal. Write, GotoXY and the cursor position count from the text window's
 * corner, while FastWrite, At and RowText use screen coordinates from 1. FastWrite takes row
 * before column, At takes column before row. Showing a popup makes its inside the text window, and
 * erasing it puts back the covered text, the old window and the cursor.
 */
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/window.h"

namespace orv {
namespace {

TEST(ScreenText, WritesWrapAndScrollInsideTheTextWindow) {
  Screen s;
  s.SetWindow(Rect{11, 5, 20, 6});  // 10 columns, 2 rows
  s.SetTextAttr(0x1E);
  s.Write("0123456789ABC");
  // RowText gives a string indexed from 0, so screen column 11 is index 10.
  EXPECT_EQ(s.RowText(5).substr(10, 10), "0123456789");
  EXPECT_EQ(s.RowText(6).substr(10, 3), "ABC");
  s.WriteLn();
  s.Write("next");  // scrolls the window up by one row
  EXPECT_EQ(s.RowText(5).substr(10, 3), "ABC");
  EXPECT_EQ(s.RowText(6).substr(10, 4), "next");
  // "ABC" was written on row 6, so its attribute has to move up with it.
  EXPECT_EQ(s.At(11, 5).attr, 0x1E);
  EXPECT_EQ(s.RowText(4), std::string(80, ' '));  // nothing outside the window moved
}

TEST(ScreenText, AWrappedMessageBreaksOnlyBetweenWords) {
  const struct {
    std::string text;
    std::vector<std::string> rows;  // of the 10-column window, then the cursor's row
  } cases[] = {
      {"short", {"short", ""}},
      {"the backup could not", {"the backup", "could not", ""}},
      {"0123456789 next", {"0123456789", "next", ""}},     // a word that fills a line
      {"abc 0123456789", {"abc", "0123456789", ""}},       // no empty line after it
      {"0123456789ABCD x", {"0123456789", "ABCD x", ""}},  // wider than the window
      {"a  b", {"a b", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Screen s;
    s.SetWindow(Rect{11, 1, 20, 10});  // 10 columns
    s.WriteLnWrapped(c.text);
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      std::string row = s.RowText(static_cast<int>(r) + 1).substr(10, 10);
      // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
      row.erase(row.find_last_not_of(' ') + 1);
      EXPECT_EQ(row, c.rows[r]) << "row " << r + 1;
    }
    // The window starts at screen row 1, so the cursor's row in it equals the number of expected
    // rows, the last being the empty one it waits on.
    EXPECT_EQ(s.WhereY(), static_cast<int>(c.rows.size()));
    EXPECT_EQ(s.WhereX(), 1);
  }
}

TEST(ScreenText, FastWriteIsAbsoluteClippedAndLeavesTheCursor) {
  Screen s;
  s.GotoXY(5, 7);
  s.FastWrite("  PRESS ANY KEY TO CONTINUE  ", 25, 26, 0x8F);
  EXPECT_EQ(s.RowText(25).substr(25, 29), "  PRESS ANY KEY TO CONTINUE  ");
  EXPECT_EQ(s.At(26, 25).attr, 0x8F);
  // Columns 78 to 80 take "ABC"; the rest is cut off, not wrapped to row 2.
  s.FastWrite("ABCDEF", 1, 78, 7);
  EXPECT_EQ(s.RowText(1).substr(77), "ABC");
  EXPECT_EQ(s.WhereX(), 5);
  EXPECT_EQ(s.WhereY(), 7);
}

TEST(PopupWindows, RestoreWhatTheyCoveredAndTheTextWindow) {
  Screen s;
  // Row 12 runs through the popup's inside, so the restore is checked against text and not only
  // blanks.
  s.FastWrite(std::string(80, 'x'), 12, 1, 7);
  s.GotoXY(3, 9);
  const std::string before = s.Text();
  PopupWindow w;
  WindowStyle style;
  style.title = " ERROR ";
  style.window_attr = 0x1A;
  style.frame_attr = 0x1F;
  style.title_attr = 0x1E;
  ASSERT_TRUE(w.Make(Rect{32, 11, 49, 13}, style));
  ASSERT_TRUE(w.Show(s, WindowOptions{.shadow = true}));
  EXPECT_EQ(s.At(32, 11).ch, 0xDA);
  EXPECT_EQ(s.At(49, 13).ch, 0xD9);
  // The frame is 18 columns wide and the title 7: (18 - 7) / 2 = 5 columns in from 32 is column
  // 37, index 36.
  EXPECT_EQ(s.RowText(11).substr(36, 7), " ERROR ");  // centred in the top line
  EXPECT_EQ(s.At(38, 11).attr, 0x1E);
  EXPECT_EQ(s.At(33, 12).attr, 0x1A);
  EXPECT_EQ(s.At(50, 12).attr, 0x08);  // shadow
  EXPECT_EQ(s.Window().x1, 33);
  s.GotoXY(2, 1);
  s.Write("File not found");
  // Window column 2 is screen column 34, since the inside starts at 33.
  EXPECT_EQ(s.RowText(12).substr(33, 14), "File not found");
  w.Erase(s);
  EXPECT_EQ(s.Text(), before);
  EXPECT_EQ(s.Window().x1, 1);
  EXPECT_EQ(s.WhereX(), 3);
  EXPECT_EQ(s.WhereY(), 9);
}

TEST(PopupWindows, CannotBeMadeOffTheScreenAndRefuseMovesOffIt) {
  PopupWindow w;
  EXPECT_FALSE(w.Make(Rect{0, 11, 90, 13}, WindowStyle{}));
  Screen s;
  ASSERT_TRUE(w.Make(Rect{21, 11, 59, 15}, WindowStyle{}));
  ASSERT_TRUE(w.Show(s));
  // The right edge would land on 59 + 30 = 89, past column 80.
  EXPECT_FALSE(w.MoveBy(s, 30, 0));
  // Column 21 - 20 = 1 and row 15 + 10 = 25 just touch the screen's edges, which is still allowed.
  EXPECT_TRUE(w.MoveBy(s, -20, 10));
  EXPECT_EQ(w.Outer().x1, 1);
  EXPECT_EQ(w.Outer().y2, 25);
  EXPECT_EQ(s.At(21, 11).ch, ' ');  // the old place is restored
  EXPECT_EQ(s.At(1, 21).ch, 0xDA);
  w.Erase(s);
  EXPECT_EQ(s.At(1, 21).ch, ' ');
}

}  // namespace
}  // namespace orv
