// The built installer in a real terminal (tmux): signals while CONFIG.SYS is being
// updated, an archive program that could ask the terminal for an answer, the
// archive's own output on the progress screen while it runs, and a field outside a
// UTF-8 locale.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "install/zip_archive.h"
#include "install_test_support.h"
#include "support/run_program.h"
#include "support/tmux_session.h"

namespace orv::install {
namespace {

namespace fs = std::filesystem;
using orv::testing::TmuxSession;
using testing::ScratchDrives;

const std::string kInstall = std::string(ORV_BUILD_DIR) + "/install";
const std::string kMaker = std::string(ORV_BUILD_DIR) + "/mkdistdisks";

// The form as typed on the terminal: C:, a hard disk, \ORV made, A:, no modules.
void TypeForm(TmuxSession& tmux) { tmux.Keys("Enter Enter Enter Y Enter N N N N N N N N"); }

std::string Shell(const ScratchDrives& d, const fs::path& disk, const std::string& after) {
  return "cd " + TmuxSession::Quote(d.Drive('C').string()) + " && ORV_DRIVES=" +
         TmuxSession::Quote("A=" + disk.string() + ";C=" + d.Drive('C').string()) + " " + after;
}

bool Ended(pid_t pid) { return ::kill(pid, 0) != 0; }

class SignalDuringTheUpdate : public ::testing::TestWithParam<int> {};

// Sent while the screen says "New CONFIG.SYS created by MODIFYING old CONFIG.SYS."
// and the update waits its two seconds, a signal leaves the old file whole; the run
// again ends with the update made.
TEST_P(SignalDuringTheUpdate, LeavesTheOldConfigSysWholeAndTheNextRunUpdatesIt) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDrives d;
  const std::string old = "DEVICE=C:\\DOS\\HIMEM.SYS\r\n!FILES=10\r\nBUFFERS=99,8\r\n";
  const fs::path sys = d.Drive('C') / "CONFIG.SYS", bak = d.Drive('C') / "CONFIG.BAK";
  ScratchDrives::Write(sys, old);
  TmuxSession tmux("sig" + std::to_string(GetParam()));
  tmux.Start(Shell(d, d.Drive('A'), "exec " + kInstall));
  ASSERT_TRUE(tmux.WaitFor("Enter disk drive to install software on")) << tmux.Screen();
  const pid_t pid = std::stoi(tmux.Command("display -p -t t '#{pane_pid}'"));
  TypeForm(tmux);
  ASSERT_TRUE(tmux.WaitFor("OK to update file (Y,N):")) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("New CONFIG.SYS created by MODIFYING old CONFIG.SYS.")) << tmux.Screen();
  ASSERT_EQ(::kill(pid, GetParam()), 0);
  for (int i = 0; i < 500 && !Ended(pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(Ended(pid));
  EXPECT_EQ(ScratchDrives::Read(sys), old);
  EXPECT_EQ(ScratchDrives::Read(bak), old);

  orv::testing::ProgramRun again = orv::testing::RunBuilt(
      kInstall, {}, d.Drive('C'), "\n\n\nY\nNNNNNNNN\n", {{"ORV_DRIVES", d.Setting()}});
  EXPECT_EQ(ScratchDrives::Read(sys), "DEVICE=C:\\DOS\\HIMEM.SYS\r\nBUFFERS=99,8\r\nFILES=20\r\n")
      << again.out;
  EXPECT_EQ(ScratchDrives::Read(bak), old);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringTheUpdate,
                         ::testing::Values(SIGHUP, SIGTERM, SIGINT));

class InstallInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    orv::testing::ProgramRun r =
        orv::testing::RunBuilt(kMaker, {"--one-folder", Dist().string()}, drives.root(), "");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    ScratchDrives::Write(drives.Drive('C') / "CONFIG.SYS", "FILES=30\r\nBUFFERS=30\r\n");
  }
  fs::path Dist() const { return drives.root() / "dist"; }
  std::string Command() const {
    return Shell(drives, Dist(), kInstall + "; echo EXIT=$?; sleep 30");
  }
  ScratchDrives drives;
};

// Ctrl-C in the form's field editor is the terminal's interrupt, never a key of the
// field: the installation ends as SIGINT ends it, with nothing installed.
TEST_F(InstallInTerminal, CtrlCInTheFormEndsItAsTheInterruptDoes) {
  TmuxSession tmux("ctrl-c");
  tmux.Start(Command());
  ASSERT_TRUE(tmux.WaitFor("Enter disk drive to install software on")) << tmux.Screen();
  tmux.Keys("C-c");
  ASSERT_TRUE(tmux.WaitFor("EXIT=130")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("install: stopped by signal 2"), std::string::npos) << tmux.Screen();
  EXPECT_EQ(ScratchDrives::Read(drives.Drive('C') / "CONFIG.SYS"), "FILES=30\r\nBUFFERS=30\r\n");
  EXPECT_FALSE(fs::exists(drives.Drive('C') / "ORV"));
}

TEST_F(InstallInTerminal, APasswordProtectedArchiveIsReportedNotWaitedOn) {
  ScratchDrives::Write(Dist() / "INSTZIP.EXE",
                       testing::MadeByZip(drives.root(), {{"DEMO.TXT", "demo"}}, "secret"));
  TmuxSession tmux("password");
  tmux.Start(Command());
  ASSERT_TRUE(tmux.WaitFor("Enter disk drive to install software on")) << tmux.Screen();
  TypeForm(tmux);
  ASSERT_TRUE(tmux.WaitFor("File access denied")) << tmux.Screen();
  EXPECT_NE(
      tmux.Screen().find("A:INSTZIP.EXE: DEMO.TXT is password-protected and cannot be unpacked"),
      std::string::npos)
      << tmux.Screen();
  // The key prompt comes after the error window's second.
  ASSERT_TRUE(tmux.WaitFor("PRESS ANY KEY TO CONTINUE")) << tmux.Screen();
  tmux.Keys("Space");
  ASSERT_TRUE(tmux.WaitFor("EXIT=1")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("WARNING: Installation was aborted and is not complete."),
            std::string::npos)
      << tmux.Screen();
  EXPECT_FALSE(fs::exists(drives.Drive('C') / "ORV" / "DEMO.TXT"));
}

TEST_F(InstallInTerminal, TheArchiveProgramShowsItsOutputWhileItRunsAndHasNoTerminal) {
  // In place of the samples' archive, a program that says one line, waits until the
  // test has seen it on the screen, and notes whether it could open a terminal.
  const fs::path flag = drives.root() / "seen", result = drives.root() / "result";
  const fs::path script = Dist() / "INSTZIP.EXE";
  ScratchDrives::Write(script,
                       "#!/bin/sh\n"
                       "echo 'unpacking part one of the samples'\n"
                       "i=0; while [ ! -e '" +
                           flag.string() +
                           "' ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
                           "if [ -e '" +
                           flag.string() + "' ]; then echo 'line seen' > '" + result.string() +
                           "'; fi\n"
                           "if (exec 3</dev/tty) 2>/dev/null; then echo terminal >> '" +
                           result.string() +
                           "';"
                           " else echo 'no terminal' >> '" +
                           result.string() + "'; fi\n");
  fs::permissions(script, fs::perms::owner_all);
  TmuxSession tmux("output");
  tmux.Start(Command());
  ASSERT_TRUE(tmux.WaitFor("Enter disk drive to install software on")) << tmux.Screen();
  TypeForm(tmux);
  ASSERT_TRUE(tmux.WaitFor("unpacking part one of the samples")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Please Wait..."), std::string::npos) << tmux.Screen();
  ScratchDrives::Write(flag, "");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0", 20)) << tmux.Screen();
  EXPECT_EQ(ScratchDrives::Read(result), "line seen\nno terminal\n");
}

// Outside a UTF-8 locale the free part of a field still shows whether the user types
// a new value or edits the old one in place, on a terminal whose line-drawing set
// has the block and the shades (tmux's own) and on one that lacks the block (xterm's).
TEST(InstallFieldInTheCLocale, TypingAndEditingInPlaceLookDifferent) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  for (const char* term : {"screen", "xterm"}) {
    SCOPED_TRACE(term);
    ScratchDrives d;
    TmuxSession tmux(std::string("clocale-") + term);
    tmux.Start(Shell(d, d.Drive('A'), std::string("LC_ALL=C TERM=") + term + " exec " + kInstall));
    ASSERT_TRUE(tmux.WaitFor("Enter disk drive to install software on")) << tmux.Screen();
    tmux.Keys("Enter Enter");  // C:, a hard disk: the directory field offers \ORV
    // The field stands at column 58 of the form's row 5 (screen column 59, row 6).
    auto field = [&tmux] {
      std::string screen = tmux.Screen();
      std::size_t at = 0;
      for (int row = 1; row < 6; ++row) at = screen.find('\n', at) + 1;  // npos + 1 is 0
      return at + 76 <= screen.size() ? screen.substr(at + 58, 18) : std::string();
    };
    std::string typing;
    for (int i = 0; i < 250 && typing.rfind("\\ORV", 0) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      typing = field();
    }
    tmux.Keys("Right");
    std::string in_place = typing;
    for (int i = 0; i < 250 && in_place == typing; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      in_place = field();
    }
    ASSERT_EQ(typing.rfind("\\ORV", 0), 0u) << tmux.Screen();
    ASSERT_EQ(in_place.rfind("\\ORV", 0), 0u) << tmux.Screen();
    // Each mode fills the rest of the field with one mark, and the two marks differ.
    EXPECT_EQ(typing.substr(4), std::string(14, typing[4])) << typing;
    EXPECT_EQ(in_place.substr(4), std::string(14, in_place[4])) << in_place;
    EXPECT_NE(typing[4], in_place[4]) << typing << " / " << in_place;
    tmux.Keys("Escape");
  }
}

}  // namespace
}  // namespace orv::install
