#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/dos_shell.h"
#include "runtime_fixture.h"

namespace orv {
namespace {

using testing::Cols;
using testing::RuntimeRig;

TEST(DosShell, CommandInterpreterIsComspecThenShellThenBinSh) {
  RuntimeRig r;
  EXPECT_EQ(CommandInterpreter(r.m), "/bin/sh");
  r.m.env["SHELL"] = "/bin/bash";
  EXPECT_EQ(CommandInterpreter(r.m), "/bin/bash");
  r.m.env["COMSPEC"] = "/usr/bin/true";
  EXPECT_EQ(CommandInterpreter(r.m), "/usr/bin/true");
  r.m.env["COMSPEC"] = "";
  EXPECT_EQ(CommandInterpreter(r.m), "/bin/bash");
}

TEST(DosShell, ShowsTheNoteOverACleanScreenAndPutsEverythingBack) {
  RuntimeRig r;
  std::filesystem::path script = r.dir / "shell.sh";
  std::ofstream(script) << "#!/bin/sh\necho \"$#\" > shell-ran\n";
  ::chmod(script.c_str(), 0755);
  r.m.env["COMSPEC"] = script.string();
  r.m.screen.FastWrite("the converter's screen", 9, 1, 0x0E);
  r.m.screen.GotoXY(10, 9);
  r.m.screen.SetCursorVisible(false);
  const Screen before = r.m.screen;

  DosShell(r.rt);

  EXPECT_TRUE(r.dir.Exists("shell-ran"));
  ASSERT_EQ(r.con.suspend_screens.size(), 1u);
  const Screen& s = r.con.suspend_screens[0];
  EXPECT_EQ(s.RowText(1), "NOTE: Type \"EXIT\" to return to Orvanta." + std::string(41, ' '));
  EXPECT_EQ(s.At(1, 1).attr, 15);  // SHELL_ATTR on a colour screen
  EXPECT_EQ(s.At(80, 25).attr, 15);
  for (int row = 2; row <= kScreenRows; ++row)
    EXPECT_EQ(s.RowText(row), std::string(80, ' ')) << row;
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorRow(), 2);  // after the note's line break

  EXPECT_TRUE(testing::SameCells(r.m.screen, before));
  EXPECT_FALSE(r.m.screen.CursorVisible());
  EXPECT_EQ(r.m.screen.WhereX(), 10);
  EXPECT_EQ(r.m.screen.WhereY(), 9);
  EXPECT_TRUE(r.m.window_options.explode);  // EXPLODE_ON
}

TEST(DosShell, AnInterpreterThatCannotBeStartedReturnsAtOnce) {
  RuntimeRig r;
  r.m.env["COMSPEC"] = (r.dir / "no-such-shell").string();
  r.m.screen.FastWrite("kept", 1, 1, 0x07);
  const Screen before = r.m.screen;
  DosShell(r.rt);
  EXPECT_EQ(r.con.suspends, 0);
  EXPECT_TRUE(testing::SameCells(r.m.screen, before));
}

}  // namespace
}  // namespace orv
