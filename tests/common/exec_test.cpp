/*
 * Starts real child programs through RunChild and checks what comes back: whether the child
 * started, a DOS error number if it did not, its exit code and its captured output. The fixture
 * gives each test a scratch directory and a machine with a known PATH. The last argument of
 * RunChild chooses between capturing the output and lending the child the terminal, which shows up
 * in the test console's counters.
 */
#include "platform/dos/exec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/dos/dos.h"
#include "platform/machine.h"
#include "platform/test_console.h"
#include "support/test_run.h"

namespace orv {
namespace {

using testing::ScratchDir;

class ExecTest : public ::testing::Test {
 protected:
  ExecTest() : dos(DriveMap{}, dir.path()), m(con, dos) { m.env["PATH"] = "/usr/bin:/bin"; }

  // Writes an executable file (mode 0755 unless told otherwise).
  std::filesystem::path Script(const std::string& name, const std::string& text,
                               mode_t mode = 0755) {
    std::filesystem::path p = dir / name;
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the mode is set, and this stream no longer holds the file open for writing when a test runs
    // it.
    std::ofstream(p) << text;
    ::chmod(p.c_str(), mode);
    return p;
  }

  // The order of these members matters: dos is built from dir's path, and m from con and dos.
  ScratchDir dir;
  TestConsole con;
  Dos dos;
  Machine m;
};

TEST_F(ExecTest, CapturesStdoutAndStderrOfADirectlyStartedProgram) {
  ChildResult r = RunChild(m, "sh", {"-c", "echo out; echo err >&2; exit 3"}, dir.path(), true);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.dos_error, 0);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.output, "out\nerr\n");
  EXPECT_EQ(con.suspends, 0);
}

// A shell would split the first word, run a second command and expand the variable. echo joins its
// arguments with single spaces, so the text must come back literally and no file INJECTED may
// appear.
TEST_F(ExecTest, ArgumentsAreWordsNotShellText) {
  ChildResult r = RunChild(m, "/bin/echo", {"a b", "; touch INJECTED", "$HOME"}, dir.path(), true);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.output, "a b ; touch INJECTED $HOME\n");
  EXPECT_FALSE(dir.Exists("INJECTED"));
}

TEST_F(ExecTest, RunsInTheGivenDirectoryWithTheMachineEnvironment) {
  m.env["ORV_PROBE"] = "from the machine";
  ChildResult r = RunChild(m, "sh", {"-c", "pwd; echo \"$ORV_PROBE\""}, dir.path(), true);
  ASSERT_TRUE(r.started);
  // The scratch path may contain symbolic links while pwd can print the resolved path, so the
  // expected text uses the canonical form.
  std::string canonical = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(r.output, canonical + "\nfrom the machine\n");
}

// cat without arguments copies its standard input, so it would never finish if that input stayed
// open.
TEST_F(ExecTest, CapturedChildReadsEndOfInputAtOnce) {
  ChildResult r = RunChild(m, "cat", {}, dir.path(), true);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");
}

TEST_F(ExecTest, ChildEndedBySignalGivesExitCodeAbove128) {
  ChildResult r = RunChild(m, "sh", {"-c", "kill -TERM $$"}, dir.path(), true);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 128 + 15);
}

// Error 2 means no such file, 3 a missing directory on the way to it, 5 a directory or a file
// without execute permission, and 11 an executable file in no runnable format. An empty name
// counts as a missing file.
TEST_F(ExecTest, ProgramsThatCannotBeStartedGiveDosErrors) {
  Script("plain.txt", "hello\n", 0644);
  Script("garbage.bin", "this is not a program\n", 0755);
  std::filesystem::create_directory(dir / "subdir");
  struct Case {
    std::string program;
    std::uint16_t error;
  };
  const Case cases[] = {
      {"no-such-program-orv", 2},
      {(dir / "missing").string(), 2},
      {(dir / "nodir" / "prog").string(), 3},
      {(dir / "plain.txt").string(), 5},
      {(dir / "subdir").string(), 5},
      {(dir / "garbage.bin").string(), 11},
      {"", 2},
  };
  for (const Case& c : cases) {
    ChildResult r = RunChild(m, c.program, {}, dir.path(), true);
    EXPECT_FALSE(r.started) << c.program;
    EXPECT_EQ(r.dos_error, c.error) << c.program;
  }
}

TEST_F(ExecTest, MissingWorkingDirectoryIsPathNotFound) {
  ChildResult r = RunChild(m, "true", {}, dir / "gone", true);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.dos_error, 3);
}

TEST_F(ExecTest, PathSearchSkipsEmptyEntriesAndNonExecutables) {
  Script("tool", "#!/bin/sh\necho found\n", 0755);
  std::filesystem::create_directory(dir / "first");
  Script("first/tool", "#!/bin/sh\necho not me\n", 0644);
  // An empty entry would mean the current directory to a shell; here it means nothing.
  m.env["PATH"] = ":" + (dir / "first").string() + "::" + dir.path().string();
  ChildResult r = RunChild(m, "tool", {}, "/", true);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.output, "found\n");

  // With only the non-executable match left, the search gives access denied (5) and not file not
  // found (2).
  m.env["PATH"] = (dir / "first").string();
  r = RunChild(m, "tool", {}, dir.path(), true);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.dos_error, 5);
}

TEST_F(ExecTest, ChildOnTheTerminalSuspendsAndResumesTheConsole) {
  int presents = con.presents;
  ChildResult r = RunChild(m, "sh", {"-c", "exit 7"}, dir.path(), false);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(con.suspends, 1);
  EXPECT_GT(con.presents, presents);  // the screen was put back

  r = RunChild(m, "no-such-program-orv", {}, dir.path(), false);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.dos_error, 2);
  EXPECT_EQ(con.suspends, 1);  // nothing to hand the terminal to
}

}  // namespace
}  // namespace orv
