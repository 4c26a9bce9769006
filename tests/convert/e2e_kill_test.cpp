// Kills of the built convert at moments spread over a run (the backup included), each
// followed by the retry a user makes, itself killed now and then and retried again:
// the set always ends exactly as a clean run leaves it. bench/kill_test.sh runs many
// more of these.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "support/dir_snapshot.h"
#include "support/run_program.h"
#include "support/test_run.h"

namespace orv::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Runs convert on the set in `dir` and kills it after `after`; the status it ended with.
int RunAndKill(const std::filesystem::path& dir, std::chrono::microseconds after, int sig) {
  const pid_t pid = StartBuilt(BuiltProgram("convert"), {}, dir, "ACME\n");
  std::this_thread::sleep_for(after);
  ::kill(pid, sig);
  return WaitBuilt(pid);
}

TEST(ConvertKilled, AtAnyMomentTheRetryEndsAsACleanRun) {
  const Snapshot old = SampleSet({"--scale", "200"});
  ScratchDir clean_dir;
  WriteFiles(clean_dir.path(), old);
  const auto t0 = Clock::now();
  auto clean = RunBuilt(BuiltProgram("convert"), {}, clean_dir.path(), "ACME\n");
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);
  ASSERT_EQ(clean.exit_code, 0) << clean.out;
  const Snapshot converted = TopFiles(clean_dir.path());

  constexpr int kMoments = 12;
  int killed = 0, retries_killed = 0;
  for (int i = 0; i < kMoments; ++i) {
    const auto at = took * i / kMoments;
    SCOPED_TRACE("killed after " + std::to_string(at.count()) + " us of " +
                 std::to_string(took.count()));
    ScratchDir d;
    WriteFiles(d.path(), old);
    const int sig = i % 4 == 3 ? SIGTERM : SIGKILL;
    if (RunAndKill(d.path(), at, sig) != 0) ++killed;
    // Every third retry is killed too, half way.
    if (i % 3 == 1) {
      RunAndKill(d.path(), took / 2, SIGKILL);
      ++retries_killed;
    }
    auto retry = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
    // Done, or already done by the run that was killed too late to stop it.
    EXPECT_TRUE(retry.exit_code == 0 || retry.exit_code == 2) << retry.out;
    if (retry.exit_code == 2) {
      EXPECT_NE(retry.out.find("ACME was converted on"), std::string::npos) << retry.out;
    }
    EXPECT_EQ(TopFiles(d.path()), converted);
  }
  std::printf("kill test: %d runs killed at %d moments over %lld us, %d retries killed as well\n",
              killed, kMoments, static_cast<long long>(took.count()), retries_killed);
}

// The old program still open on the employees while the conversion runs, writing a
// record in place again and again: whenever the run is killed, its backup holds the
// employees as they were, and the restore gives back the backup's bytes (the employees
// the run never reached stay as the user left them).
TEST(ConvertKilled, AWriterEditingAnOldFileDuringTheRunNeverReachesTheBackup) {
  const Snapshot old = SampleSet({"--scale", "200"});
  const std::string& emp = old.at("ACME.EMP");
  const auto at = static_cast<std::streamoff>(emp.find("MARY ANDERSON"));
  ASSERT_GT(at, 0);
  ScratchDir clean_dir;
  WriteFiles(clean_dir.path(), old);
  const auto t0 = Clock::now();
  ASSERT_EQ(RunBuilt(BuiltProgram("convert"), {}, clean_dir.path(), "ACME\n").exit_code, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);

  constexpr int kMoments = 6;
  int edits = 0;
  for (int i = 1; i <= kMoments; ++i) {
    SCOPED_TRACE("killed at moment " + std::to_string(i));
    ScratchDir d;
    WriteFiles(d.path(), old);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      for (char c = 'A'; !stop; c = c == 'Z' ? 'A' : static_cast<char>(c + 1)) {
        if (std::filesystem::exists(d / "ACME.orv-backup")) {
          std::fstream f(d / "ACME.EMP", std::ios::in | std::ios::out | std::ios::binary);
          if (f) {
            f.seekp(at + 3);
            f.put(c);
            ++edits;
          }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    const int status = RunAndKill(d.path(), took * i / kMoments, SIGKILL);
    stop = true;
    writer.join();
    if (!std::filesystem::exists(d / "ACME.orv-backup")) continue;  // killed before it
    for (const auto& e : std::filesystem::directory_iterator(d / "ACME.orv-backup/old")) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(ReadText(e.path()) == old.at(name), true) << name;
    }
    auto restore = RunBuilt(BuiltProgram("convert"), {"--restore", "ACME"}, d.path(), "");
    if (restore.exit_code == 2 && restore.out.find("has changed since") != std::string::npos)
      restore = RunBuilt(BuiltProgram("convert"), {"--restore", "ACME", "--force"}, d.path(), "");
    EXPECT_EQ(restore.exit_code, 0) << "run ended " << status << ": " << restore.out;
    const Snapshot now = TopFiles(d.path());
    for (const auto& [name, bytes] : old) {
      ASSERT_TRUE(now.count(name)) << name;
      if (name == "ACME.EMP") {
        EXPECT_EQ(now.at(name).size(), bytes.size());
        EXPECT_EQ(now.at(name).substr(0, static_cast<std::size_t>(at)),
                  bytes.substr(0, static_cast<std::size_t>(at)));
      } else {
        EXPECT_TRUE(now.at(name) == bytes) << name;
      }
    }
    EXPECT_EQ(now.size(), old.size());
  }
  EXPECT_GT(edits, 0);
}

}  // namespace
}  // namespace orv::testing
