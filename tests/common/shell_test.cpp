/*
 * Drives the DOS shell in two ways. The first tests call DosShell in-process on a rig whose
 * console keeps a copy of the screen at each suspension, with small scripts standing in for the
 * interpreter. The last test needs a real terminal, so it starts this same binary again inside
 * tmux, where an environment variable turns that copy into the program under test. Scripts and
 * child process leave files in scratch directories, and the tests read these to learn what
 * happened in the shell.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "common/dos_shell.h"
#include "platform/terminal/terminal_console.h"
#include "runtime_fixture.h"
#include "support/tmux_session.h"

extern char** environ;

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
  // An empty COMSPEC counts as not set, so the choice falls through to SHELL, still /bin/bash from
  // above.
  r.m.env["COMSPEC"] = "";
  EXPECT_EQ(CommandInterpreter(r.m), "/bin/bash");
}

TEST(DosShell, ShowsTheNoteOverACleanScreenAndPutsEverythingBack) {
  RuntimeRig r;
  std::filesystem::path script = r.dir / "shell.sh";
  // The script writes to a relative name, so finding shell-ran in r.dir also shows that the
  // interpreter ran in that directory.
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
  // The note has 39 characters, and 41 blanks fill the row to 80.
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
  // The failure has to be noticed before the console is suspended, so the screen is never given
  // up.
  EXPECT_EQ(r.con.suspends, 0);
  EXPECT_TRUE(testing::SameCells(r.m.screen, before));
}

// A missing file reads as an empty string, so comparing with expected text also fails when a
// script never wrote its file.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream closes at the end of its statement, before the script can be run; Linux
// refuses to execute a file that is still open for writing.
void WriteScript(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p) << text;
  ::chmod(p.c_str(), 0755);
}

TEST(DosShell, TheShellsStartUpFileReadsTheUsersOwnThenMakesExitWorkAndIsGoneAfterwards) {
  RuntimeRig r;
  const std::filesystem::path user_env = r.dir / "user.env";
  std::ofstream(user_env) << "echo user > user-read\n";
  r.m.env["ENV"] = user_env.string();
  // A stand-in for the interpreter: reads its start-up file as an interactive sh does,
  // notes what it sees, and leaves by the note's word.
  WriteScript(r.dir / "shell.sh",
              "#!/bin/sh\n"
              "echo \"$ENV\" > start-up-file\n"
              ". \"$ENV\"\n"
              "echo \"$ENV\" > env-after\n"
              "EXIT 3\n"
              "echo EXIT did not end the shell > not-ended\n");
  r.m.env["COMSPEC"] = (r.dir / "shell.sh").string();

  DosShell(r.rt);

  EXPECT_TRUE(r.dir.Exists("user-read"));  // the user's own file, as the shell reads it
  // The script's last line runs only if EXIT 3 was not understood as a command that ends the
  // shell.
  EXPECT_FALSE(r.dir.Exists("not-ended"));
  EXPECT_EQ(ReadText(r.dir / "env-after"), user_env.string() + "\n");  // for its children
  // echo added a newline that is not part of the path, so it is taken off before the path is
  // looked up.
  std::string start_up = ReadText(r.dir / "start-up-file");
  start_up.pop_back();
  EXPECT_NE(start_up, user_env.string());
  EXPECT_FALSE(std::filesystem::exists(start_up));  // removed when the shell has ended
  EXPECT_EQ(ReadText(user_env), "echo user > user-read\n");
  EXPECT_EQ(r.m.env["ENV"], user_env.string());  // the machine's environment as it was
  EXPECT_EQ(r.m.env.count("ORV_USER_ENV"), 0u);
}

TEST(DosShell, WithoutAnEnvOfTheUsersNoneIsLeftBehind) {
  RuntimeRig r;
  WriteScript(r.dir / "shell.sh",
              "#!/bin/sh\n. \"$ENV\"\necho \"${ENV-unset}\" > env-after\nEXIT\n");
  r.m.env["COMSPEC"] = (r.dir / "shell.sh").string();
  DosShell(r.rt);
  // ${ENV-unset} gives "unset" only when the variable does not exist, so an ENV left behind as an
  // empty string would fail here.
  EXPECT_EQ(ReadText(r.dir / "env-after"), "unset\n");
  EXPECT_EQ(r.m.env.count("ENV"), 0u);
}

// ---------------------------------------------------------------------------------
// The shell in a real terminal: the test runs itself inside tmux as the program.

constexpr char kShellLogVariable[] = "ORV_SHELL_TEST_LOG";

// The program inside tmux: a screen, Alt-D's shell over it, and the screen again.
[[noreturn]] void RunShellProgram(const char* log_path) {
  std::ofstream log(log_path);
  std::unique_ptr<Console> con = MakeTerminalConsole();
  if (!con) {
    log << "no console" << std::endl;
    std::exit(3);
  }
  Dos dos(DriveMap{}, std::filesystem::current_path());
  Machine m(*con, dos);
  // DosShell picks its interpreter from m.env, so the settings on the tmux command line must be
  // copied there. The split is at the first '=', which keeps A=b=c as the value "b=c" for A.
  for (char** e = environ; e && *e; ++e) {
    const std::string kv = *e;
    const auto eq = kv.find('=');
    if (eq != std::string::npos) m.env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  Runtime rt(m);
  m.screen.FastWrite("The program's own screen", 5, 10, 0x1E);
  m.Flush();
  DosShell(rt);
  // endl flushes the line before the redraw below. The test reads the log while this process is
  // still waiting for a key.
  log << "back" << std::endl;
  m.Flush();
  while (!m.KeyPressed()) m.Idle();
  m.ReadKey();
  con->Finish(m.screen);
  // std::exit does not destroy local objects, so the console is destroyed by hand.
  con.reset();
  std::exit(0);
}

// The initializer runs before main. With the variable set, RunShellProgram never returns and no
// test starts; in a normal run the value is just false.
[[maybe_unused]] const bool kIsShellProgram = [] {
  if (const char* log = std::getenv(kShellLogVariable)) RunShellProgram(log);
  return false;
}();

class ShellInTmux : public ::testing::TestWithParam<const char*> {};

// "EXIT" typed as the note says ends the shell, in sh and in bash, and the user's own
// start-up file has been read (its prompt shows) and is unchanged.
TEST_P(ShellInTmux, ExitAsTheNoteSaysEndsTheShell) {
  if (!testing::TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string shell = GetParam();
  if (::access(shell.c_str(), X_OK) != 0) GTEST_SKIP() << shell << " is not installed";
  testing::ScratchDir home;
  const std::string start_up = "PS1='users-own-prompt$ '\n";
  // An interactive bash reads ~/.bashrc, while sh reads the file that ENV names. The same prompt
  // in both files lets one test body serve both shells.
  std::ofstream(home / ".bashrc") << start_up;
  std::ofstream(home / "env.sh") << start_up;
  const std::string log = (home / "log").string();
  // The command changes to the home directory before it starts the program, so a relative path to
  // this binary would no longer lead to it.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  testing::TmuxSession tmux("shell");
  // The assignments apply to the program alone. The echo afterwards shows its exit status, and the
  // sleep keeps the session open while the test looks for it.
  tmux.Start("cd " + testing::TmuxSession::Quote(home.path().string()) +
             " && HOME=" + testing::TmuxSession::Quote(home.path().string()) + " ENV=" +
             testing::TmuxSession::Quote((home / "env.sh").string()) + " COMSPEC=" + shell + " " +
             kShellLogVariable + "=" + log + " " + exe + "; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(tmux.WaitFor("NOTE: Type \"EXIT\" to return to Orvanta.")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("users-own-prompt$")) << tmux.Screen();
  // Typed only after the prompt has appeared, when the shell has read its start-up file and knows
  // the word EXIT.
  tmux.Keys("EXIT Enter");
  ASSERT_TRUE(tmux.WaitFor("The program's own screen")) << tmux.Screen();
  EXPECT_EQ(ReadText(log), "back\n");
  tmux.Keys("q");
  EXPECT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadText(home / ".bashrc"), start_up);
  EXPECT_EQ(ReadText(home / "env.sh"), start_up);
}

// Test names may hold only letters, digits and underscores, so the paths are mapped to short
// names.
INSTANTIATE_TEST_SUITE_P(Shells, ShellInTmux, ::testing::Values("/bin/sh", "/bin/bash"),
                         [](const auto& info) {
                           return std::string(info.param) == "/bin/sh" ? "sh" : "bash";
                         });

}  // namespace
}  // namespace orv
