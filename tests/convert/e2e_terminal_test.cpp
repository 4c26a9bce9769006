// The built convert in a real terminal (tmux), as the README's main command starts it.
#include <gtest/gtest.h>

#include <sstream>

#include "convert/config_convert.h"
#include "convert/gl/gl_layouts.h"
#include "support/run_program.h"
#include "support/test_run.h"
#include "support/tmux_session.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::ScratchDir;
using testing::TmuxSession;

std::string Command(const ScratchDir& d) {
  // After the program: its exit code and whether the terminal is back in its normal
  // (canonical, echoing) mode.
  return "cd " + TmuxSession::Quote(d.path().string()) + " && " + testing::BuiltProgram("convert") +
         "; echo EXIT=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo | tr '\\n' ' '; echo; sleep 30";
}

TEST(ConvertInTerminal, ShowsBannerAndPromptAndEscEndsWithTheTerminalRestored) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir d;
  d.Write("ACME.CNF", Bytes(OldCnf::kSize * 2, 0));
  TmuxSession tmux("esc");
  tmux.Start(Command(d));
  ASSERT_TRUE(tmux.WaitFor("Enter Filename to Convert:")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("                       ORVANTA CONVERSION PROGRAM"), std::string::npos) << screen;
  EXPECT_NE(screen.find("WARNING: Make backup of your datafiles before running this conversion program."),
            std::string::npos);
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("EXIT=1")) << tmux.Screen();  // nothing done
  EXPECT_TRUE(tmux.WaitFor("icanon echo")) << tmux.Screen();
  EXPECT_EQ(d.Files(), std::vector<std::string>{"ACME.CNF"});
}

TEST(ConvertInTerminal, TypedNameConvertsAndTheLastScreenStaysVisible) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir d;
  d.Write("ACME.CNF", Bytes(OldCnf::kSize * 2, 0));
  TmuxSession tmux("name");
  tmux.Start(Command(d));
  ASSERT_TRUE(tmux.WaitFor("Enter Filename to Convert:")) << tmux.Screen();
  tmux.Keys("acme Enter");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("Enter Filename to Convert:acme"), std::string::npos) << screen;
  EXPECT_NE(screen.find("CONVERT CONFIGURATION:"), std::string::npos) << screen;
  EXPECT_EQ(d.Read("ACME.CNF").size(), 542u);
}

TEST(ConvertInTerminal, AFailedFileOperationShowsTheErrorBoxAndTheBlinkingAcknowledgement) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir d;
  // A G/L transaction file that ends inside its second header record: the short read
  // is reported by the next guarded operation, the header's rewrite.
  d.Write("ACME.GLT", Bytes(OldGlt::kSize + 40, 0));
  TmuxSession tmux("error");
  tmux.Start(Command(d));
  ASSERT_TRUE(tmux.WaitFor("Enter Filename to Convert:")) << tmux.Screen();
  tmux.Keys("ACME Enter");
  auto rows_of = [&tmux] {
    std::vector<std::string> rows;
    std::istringstream in(tmux.Screen());
    for (std::string r; std::getline(in, r);) rows.push_back(r);
    rows.resize(25);
    return rows;
  };
  // The error box stays about three seconds, while the error tone sounds.
  ASSERT_TRUE(tmux.WaitFor("Disk read error")) << tmux.Screen();
  std::vector<std::string> rows = rows_of();
  // The screen column (1-based) where a text starts on a row of UTF-8 text.
  auto column = [](const std::string& row, const std::string& text) {
    std::size_t at = row.find(text);
    if (at == std::string::npos) return 0;
    int col = 1;
    for (std::size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
    return col;
  };
  // "Disk read error" (L = 15): the box spans columns 32 to 50 of rows 11 to 13.
  EXPECT_EQ(column(rows[10], "\u250c"), 32) << rows[10];
  EXPECT_EQ(column(rows[10], "\u2510"), 50) << rows[10];
  EXPECT_EQ(column(rows[12], "\u2518"), 50) << rows[12];
  EXPECT_NE(rows[10].find(" ERROR "), std::string::npos) << rows[10];
  EXPECT_EQ(column(rows[11], "Disk read error"), 34) << rows[11];
  // Then the acknowledgement on row 25: the two texts side by side from column 14.
  ASSERT_TRUE(tmux.WaitFor("PRESS ANY KEY TO CONTINUE")) << tmux.Screen();
  rows = rows_of();
  EXPECT_EQ(column(rows[24], " CORRECT AND  PRESS ANY KEY TO CONTINUE"), 14) << rows[24];
  EXPECT_NE(tmux.ScreenWithAttributes().find("\x1b[5m"), std::string::npos);  // blinking
  // Each guarded step of the header's rewrite reports its own failure; every one is
  // acknowledged, and the run goes on to its end and says that the set was not
  // converted completely.
  bool ended = false;
  for (int i = 0; i < 6 && !ended; ++i) {
    tmux.Keys("Enter");
    ended = tmux.WaitFor("EXIT=1", 6);
  }
  ASSERT_TRUE(ended) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("ACME was not converted completely"), std::string::npos) << tmux.Screen();
  // The run gave up: the end of the run did not happen, and the old records are whole.
  EXPECT_FALSE(d.Exists("ACME.CKF"));
  EXPECT_EQ(d.Read("ACME.OLD"), Bytes(OldGlt::kSize + 40, 0));
}

}  // namespace
}  // namespace orv
