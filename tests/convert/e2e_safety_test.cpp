// The built convert as its users meet it when something goes wrong: a run that fails,
// a disk that fills, a signal, two runs at once, and the restore.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "convert/gl/gl_layouts.h"
#include "support/dir_snapshot.h"
#include "support/run_program.h"
#include "support/test_run.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

const Snapshot& Sample() {
  static const Snapshot s = SampleSet();
  return s;
}

// What a clean run of the built program makes of a set.
Snapshot CleanRun(const Snapshot& old) {
  ScratchDir d;
  WriteFiles(d.path(), old);
  auto r = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  return TopFiles(d.path());
}

const Snapshot& Converted() {
  static const Snapshot s = CleanRun(Sample());
  return s;
}

TEST(ConvertSafely, EveryRunWritesItsReconciliationReportIntoTheBackupFolder) {
  struct Case {
    const char* what;
    std::vector<std::string> sample;
    std::vector<std::string> args;
    std::string keys;
    const char* line;
  };
  const Case cases[] = {
      {"typed", {}, {}, "ACME\nyy", "All 38 checks balance.\n"},
      {"without keys",
       {},
       {"--set", "ACME", "--vendor-numbers", "keep"},
       "",
       "All 38 checks balance.\n"},
      {"a set kept for years",
       {"--unusual"},
       {"--set", "ACME"},
       "",
       "All 38 checks balance, 4 of them by differences the conversion explains: see "
       "ACME.orv-backup/report.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir d;
    WriteFiles(d.path(), SampleSet(c.sample));
    auto r = RunBuilt(BuiltProgram("convert"), c.args, d.path(), c.keys);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // The line comes after the final screen.
    EXPECT_GT(r.out.find(c.line), r.out.find("CONVERT PAYROLL TRANSACTION:")) << r.out;
    std::ifstream json(d / "ACME.orv-backup" / "report.json");
    const std::string text((std::istreambuf_iterator<char>(json)), {});
    EXPECT_NE(text.find("\"checks\""), std::string::npos) << text;
    EXPECT_NE(text.rfind(",\"balanced\":true}"), std::string::npos) << text;  // the whole
    EXPECT_TRUE(std::filesystem::exists(d / "ACME.orv-backup" / "report.txt"));
  }
}

TEST(ConvertSafely, AFailedRunEndsWithStatusOneAndItsErrorOnStandardError) {
  ScratchDir d;
  WriteFiles(d.path(), Sample());
  WriteFiles(d.path(),
             {{"ACME.GLT", Sample().at("ACME.GLT").substr(0, OldGlt::kSize)}});  // one record
  auto r = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
  EXPECT_EQ(r.exit_code, 1);
  // Each report names the file as the user has it: the three the failed read gives.
  EXPECT_NE(r.out.find("convert: ACME.GLT: Disk read error\nconvert: ACME.GLT: File not open\n"
                       "convert: ACME.GLT: File not open\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("convert: ACME was not converted completely: run convert again"),
            std::string::npos);
  // On the final screen the hint is broken between words only.
  EXPECT_NE(r.out.find("\nACME was not converted completely: run convert again to put ACME back "
                       "from\nACME.orv-backup and convert it afresh, or convert --restore ACME to "
                       "put its old\nfiles back.\n"),
            std::string::npos)
      << r.out;
  // One bad file costs its own error: the converters after it did their work.
  EXPECT_TRUE(d.Exists("ACME.PRA"));
  EXPECT_TRUE(d.Exists("ACME.ARA"));
  // The old set comes back whole.
  auto restore = RunBuilt(BuiltProgram("convert"), {"--restore", "ACME"}, d.path(), "");
  EXPECT_EQ(restore.exit_code, 0) << restore.out;
  Snapshot old = Sample();
  old["ACME.GLT"] = old["ACME.GLT"].substr(0, OldGlt::kSize);
  EXPECT_EQ(TakeSnapshot(d.path()), old);
}

TEST(ConvertSafely, RestoreGivesBackTheOldSetByteForByte) {
  for (const char* after : {"a clean run", "an aborted run"}) {
    SCOPED_TRACE(after);
    ScratchDir d;
    Snapshot old = Sample();
    if (std::string(after) == "an aborted run") {
      // An impossible month in the last G/L transaction ends the run.
      std::string& glt = old["ACME.GLT"];
      glt[glt.size() - OldGlt::kSize + OldGlt::DELETED.offset] = 0;
      glt[glt.size() - OldGlt::kSize + OldGlt::MONTH.offset] = 13;
    }
    WriteFiles(d.path(), old);
    auto r = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
    EXPECT_EQ(r.exit_code, std::string(after) == "a clean run" ? 0 : 1) << r.out;
    auto restore = RunBuilt(BuiltProgram("convert"), {"--restore", "ACME"}, d.path(), "");
    EXPECT_EQ(restore.exit_code, 0) << r.out << restore.out;
    EXPECT_EQ(TakeSnapshot(d.path()), old);
    // Without a backup now, a second restore is refused.
    EXPECT_EQ(RunBuilt(BuiltProgram("convert"), {"--restore", "ACME"}, d.path(), "").exit_code, 2);
  }
}

TEST(ConvertSafely, AFullDiskLeavesTheSetRestorableAndTheRetryConverts) {
  // A file-size limit stands for the full disk. The backup's second names of the old
  // files take no room, but its manifest does: below that size the backup cannot be
  // made; between the largest old file and the largest new file the conversion fails
  // midway.
  std::size_t largest_old = 0, largest_new = 0;
  for (const auto& [n, b] : Sample()) largest_old = std::max(largest_old, b.size());
  for (const auto& [n, b] : Converted()) largest_new = std::max(largest_new, b.size());
  ASSERT_GT(largest_new, largest_old + 1024);
  struct Case {
    const char* what;
    std::size_t limit;
    const char* says;
  };
  for (const Case& c : {Case{"the backup", 256, "The backup of ACME could not be made ("},
                        Case{"the conversion", largest_old + 512, "Disk write error"}}) {
    SCOPED_TRACE(c.what);
    ScratchDir d;
    WriteFiles(d.path(), Sample());
    const Snapshot before = TakeSnapshot(d.path());
    auto full = RunBuilt("/usr/bin/prlimit",
                         {"--fsize=" + std::to_string(c.limit), BuiltProgram("convert")}, d.path(),
                         "ACME\n");
    EXPECT_EQ(full.exit_code, 1) << full.out;
    EXPECT_NE(full.out.find(c.says), std::string::npos) << full.out;
    if (std::string(c.what) == "the backup") {
      EXPECT_EQ(TakeSnapshot(d.path()), before);
    }
    // With room again, the user runs it once more.
    auto retry = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
    EXPECT_EQ(retry.exit_code, 0) << retry.out;
    EXPECT_EQ(TopFiles(d.path()), Converted());
  }
}

TEST(ConvertSafely, ATerminationSignalEndsTheRunAndTheNextRunPutsTheSetBack) {
  ScratchDir d;
  WriteFiles(d.path(), Sample());
  // Keys from a pipe that stays open: the run waits at the vendor question.
  const fs::path fifo = d.path().parent_path() / (d.path().filename().string() + ".keys");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open(fifo.c_str(), O_RDONLY);
    int out = ::open((fifo.string() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    if (::chdir(d.path().c_str()) != 0) ::_exit(127);
    const std::string prog = BuiltProgram("convert");
    ::execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int keys = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_EQ(::write(keys, "ACME\n", 5), 5);
  for (int i = 0; i < 200 && !d.Exists("ACME.GLA"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(pid, SIGTERM);
  int st = 0;
  ::waitpid(pid, &st, 0);
  ::close(keys);
  std::ifstream in(fifo.string() + ".out");
  const std::string out((std::istreambuf_iterator<char>(in)), {});
  fs::remove(fifo);
  fs::remove(fifo.string() + ".out");
  ASSERT_TRUE(WIFEXITED(st)) << out;
  EXPECT_EQ(WEXITSTATUS(st), 128 + SIGTERM) << out;
  EXPECT_NE(out.find("convert: stopped by signal 15; run convert again to put ACME back from "
                     "ACME.orv-backup and "
                     "convert it afresh, or convert --restore ACME to put its old files back"),
            std::string::npos)
      << out;
  auto retry = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
  EXPECT_EQ(retry.exit_code, 0) << retry.out;
  EXPECT_NE(retry.out.find("The last conversion of ACME did not end; its old files were put back."),
            std::string::npos);
  EXPECT_EQ(TopFiles(d.path()), Converted());
}

// A stop, or an interrupt from the keyboard, while the last and longest converter
// writes, its files being handed over to be written out meanwhile: the run ends at
// once, not done, and the retry converts the set exactly.
TEST(ConvertSafely, AStopWhileTheLongestConverterWritesEndsTheRunAtOnce) {
  const Snapshot old = SampleSet({"--scale", "1000"});
  const Snapshot converted = CleanRun(old);
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    ScratchDir d;
    WriteFiles(d.path(), old);
    const pid_t pid = StartBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
    ASSERT_GT(pid, 0);
    // The employee file is made just before the payroll transactions are converted.
    for (int i = 0; i < 20000 && !d.Exists("ACME.PRA"); ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto stopped = std::chrono::steady_clock::now();
    ::kill(pid, sig);
    EXPECT_EQ(WaitBuilt(pid), 128 + sig);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
    auto retry = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
    EXPECT_EQ(retry.exit_code, 0) << retry.out;
    EXPECT_EQ(TopFiles(d.path()), converted);
  }
}

TEST(ConvertSafely, TwoRunsAtOnceConvertTheSetOnce) {
  const Snapshot old = SampleSet({"--scale", "20"});
  const Snapshot converted = CleanRun(old);
  for (int trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ScratchDir d;
    WriteFiles(d.path(), old);
    const pid_t a = StartBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
    const pid_t b = StartBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
    const int sa = WaitBuilt(a), sb = WaitBuilt(b);
    // One converts; the other finds it running, or finds the set converted.
    EXPECT_EQ(std::min(sa, sb), 0);
    EXPECT_EQ(std::max(sa, sb), 2);
    EXPECT_EQ(TopFiles(d.path()), converted);
  }
}

// Another program holding a lease on an old file (`kind` F_RDLCK or F_WRLCK), taken once
// `after` exists and kept for `hold`; the kernel's request to let go is ignored.
pid_t HoldLease(const fs::path& file, int kind, const fs::path& after, std::chrono::milliseconds hold) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::signal(SIGIO, SIG_IGN);
  while (!fs::exists(after)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int fd = ::open(file.c_str(), kind == F_RDLCK ? O_RDONLY : O_RDWR);
  if (fd < 0 || ::fcntl(fd, F_SETLEASE, kind) != 0) ::_exit(1);
  std::this_thread::sleep_for(hold);
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::_exit(0);
}

// A program that only reads an old file (a read lease) never holds the run up, since old
// files are only read; one that holds it against readers is waited for, and the wait said.
TEST(ConvertSafely, AnotherProgramHoldingAnOldFileIsNotBrokenAndAWaitForItIsSaid) {
  struct Case {
    const char* what;
    int kind;
    bool said;
  };
  for (const Case& c : {Case{"a reader", F_RDLCK, false}, Case{"a writer", F_WRLCK, true}}) {
    SCOPED_TRACE(c.what);
    ScratchDir d;
    WriteFiles(d.path(), Sample());
    const pid_t holder = HoldLease(d / "ACME.EMP", c.kind, d / "ACME.orv-backup",
                                   std::chrono::milliseconds(c.said ? 3000 : 8000));
    const auto t0 = std::chrono::steady_clock::now();
    auto r = RunBuilt(BuiltProgram("convert"), {"--set", "ACME"}, d.path(), "");
    const auto took = std::chrono::steady_clock::now() - t0;
    ::kill(holder, SIGKILL);  // a reader still holding on is not waited for
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the lease could not be taken";
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out.find("waiting for another program to let go of ACME.EMP") != std::string::npos,
              c.said)
        << r.out;
    if (!c.said) {
      EXPECT_LT(took, std::chrono::seconds(4));
    }
    EXPECT_EQ(TopFiles(d.path()), Converted());
  }
}

}  // namespace
}  // namespace orv::testing
