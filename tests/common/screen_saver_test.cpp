#include "common/screen_saver.h"

#include <gtest/gtest.h>

#include "runtime_fixture.h"

namespace orv {
namespace {

using testing::Cols;
using testing::RuntimeRig;

struct Place {
  int col = 0, row = 0;
};

// The box's top left corner (the only single-line corner on the saver's screen).
Place BoxAt(const Screen& s) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col)
      if (s.At(col, row).ch == 0xDA) return {col, row};
  return {};
}

void FillScreen(Screen& s) {
  for (int row = 1; row <= kScreenRows; ++row)
    s.FastWrite(std::string(80, static_cast<char>('A' + row % 26)), row, 1,
                static_cast<std::uint8_t>(row));
}

TEST(ScreenSaver, CoversTheScreenWithTheBoxAndItsThreeLines) {
  RuntimeRig r;
  FillScreen(r.m.screen);
  r.con.Press(key::ForChar('k'), 3'000);
  ScreenSaver(r.rt);
  ASSERT_FALSE(r.con.frames.empty());
  const Screen& s = r.con.frames.front().screen;
  EXPECT_EQ(Cols(s, 11, 21, 39),
            std::string(1, '\xDA').append(11, '\xC4').append(" SCREEN SAVER ").append(12, '\xC4') +
                "\xBF");
  EXPECT_EQ(Cols(s, 12, 21, 39), "\xB3   Display is temporarily blanked    \xB3");
  EXPECT_EQ(Cols(s, 13, 21, 39), "\xB3 in order to prevent screen burn-in. \xB3");
  EXPECT_EQ(Cols(s, 14, 21, 39), "\xB3 To re-display screen PRESS ANY KEY. \xB3");
  EXPECT_EQ(Cols(s, 15, 21, 1), "\xC0");
  EXPECT_EQ(s.At(21, 11).attr, 0x1E);  // frame: first byte of COLOUR_SET_4
  EXPECT_EQ(s.At(30, 12).attr, 0x1F);  // window: second
  EXPECT_EQ(s.At(35, 11).attr, 0x1E);  // title: third
  // Everything else is blank in attribute 7.
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      if (row >= 11 && row <= 15 && col >= 21 && col <= 59) continue;
      ASSERT_EQ(s.At(col, row).ch, ' ') << col << "," << row;
      ASSERT_EQ(s.At(col, row).attr, 7) << col << "," << row;
    }
  EXPECT_FALSE(s.CursorVisible());
}

TEST(ScreenSaver, TheBoxMovesEveryTenSecondsAndStaysOnTheScreen) {
  RuntimeRig r;
  r.con.Press(key::ForChar('k'), 125'000);
  ScreenSaver(r.rt);
  std::vector<std::int64_t> moves;
  Place last{21, 11};
  for (const auto& f : r.con.frames) {
    Place p = BoxAt(f.screen);
    if (p.col == 0) continue;
    EXPECT_GE(p.col, 1);
    EXPECT_LE(p.col + 38, kScreenCols);
    EXPECT_GE(p.row, 1);
    EXPECT_LE(p.row + 4, kScreenRows);
    if (f.at_ms < 10'000) {
      EXPECT_EQ(p.col, 21);
      EXPECT_EQ(p.row, 11);
    }
    if (p.col != last.col || p.row != last.row) moves.push_back(f.at_ms);
    last = p;
  }
  // In 125 seconds about twelve moves; a move that would leave the screen is tried
  // again 10 ms later, so the gaps are 10 seconds and a little.
  ASSERT_GE(moves.size(), 8u);
  EXPECT_GE(moves[0], 10'000);
  for (std::size_t i = 1; i < moves.size(); ++i) EXPECT_GE(moves[i] - moves[i - 1], 10'000);
}

TEST(ScreenSaver, AKeyOrAClickEndsItAndTheScreenComesBack) {
  for (KeyCode k : {key::ForChar('k'), key::kEnter, key::kMouseLeft}) {
    RuntimeRig r;
    FillScreen(r.m.screen);
    r.m.screen.SetCursorVisible(false);
    const Screen before = r.m.screen;
    r.con.Press(k, 4'000);
    r.con.Press(key::ForChar('l'), 4'000);  // typed at the same moment: thrown away too
    r.con.Press(key::ForChar('m'), 90'000);
    ScreenSaver(r.rt);
    EXPECT_EQ(r.con.Millis(), 4'000);
    EXPECT_EQ(r.con.KeysLeft(), 1u);
    EXPECT_TRUE(testing::SameCells(r.m.screen, before));
    EXPECT_TRUE(r.m.screen.CursorVisible());  // the normal cursor
    EXPECT_TRUE(r.m.window_options.sound);
    EXPECT_TRUE(r.m.window_options.explode);
  }
}

}  // namespace
}  // namespace orv
