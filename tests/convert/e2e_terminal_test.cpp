// The built convert in a real terminal (tmux), as the README's main command starts it.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orv
