// The built convert in a real terminal (tmux), as the README's main command starts it.
#include <gtest/gtest.h>

#include <sstream>

#include "convert/config_convert.h"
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
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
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
  d.Write("ACME.CNF", Bytes(OldCnf::kSize * 2, 0));
  std::filesystem::create_directory(d / "ACME.GLR");  // the first empty file cannot be made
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
  ASSERT_TRUE(tmux.WaitFor("File access denied")) << tmux.Screen();
  std::vector<std::string> rows = rows_of();
  // The screen column (1-based) where a text starts on a row of UTF-8 text.
  auto column = [](const std::string& row, const std::string& text) {
    std::size_t at = row.find(text);
    if (at == std::string::npos) return 0;
    int col = 1;
    for (std::size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
    return col;
  };
  // "File access denied" (L = 18): the box spans columns 30 to 51 of rows 11 to 13.
  EXPECT_EQ(column(rows[10], "\u250c"), 30) << rows[10];
  EXPECT_EQ(column(rows[10], "\u2510"), 51) << rows[10];
  EXPECT_EQ(column(rows[12], "\u2518"), 51) << rows[12];
  EXPECT_NE(rows[10].find(" ERROR "), std::string::npos) << rows[10];
  EXPECT_EQ(column(rows[11], "File access denied"), 32) << rows[11];
  // Then the acknowledgement on row 25: the two texts side by side from column 14.
  ASSERT_TRUE(tmux.WaitFor("PRESS ANY KEY TO CONTINUE")) << tmux.Screen();
  rows = rows_of();
  EXPECT_EQ(column(rows[24], " CORRECT AND  PRESS ANY KEY TO CONTINUE"), 14) << rows[24];
  EXPECT_NE(tmux.ScreenWithAttributes().find("\x1b[5m"), std::string::npos);  // blinking
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_TRUE(d.Exists("ACME.CKF"));  // the run went on with the other empty files
}

}  // namespace
}  // namespace orv
