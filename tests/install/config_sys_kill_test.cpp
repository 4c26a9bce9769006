// The built installer killed at moments spread over its CONFIG.SYS step, each kill
// followed by the run the screen advises ("Type INSTALL to begin again"): the old
// CONFIG.SYS is always whole, in CONFIG.SYS or in CONFIG.BAK, a stop signal leaves no
// temporary file, and the next run ends with the updated file.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "install_test_support.h"
#include "support/run_program.h"

namespace orv::install {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDrives;

const std::string kInstall = std::string(ORV_BUILD_DIR) + "/install";

// Form: C:, a hard disk, \ORV made, A:, no modules; then yes to the update. The
// distribution disk is not in the drive: the disk prompt meets the end of the input
// and the installation ends there.
const std::string kKeys = "\n\n\nY\nNNNNNNNN\n";

// A CONFIG.SYS large enough for its update to take a while: many remarks around the
// lines the update changes.
std::string LargeConfigSys() {
  std::string text = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=10\r\n";
  for (int i = 0; i < 20000; ++i)
    text += "REM line " + std::to_string(i) + " of a long set-up kept for the kill test\r\n";
  text += "BUFFERS=99,8\r\nDOS=HIGH,UMB\r\n";
  return text;
}

std::optional<std::string> Content(const fs::path& p) {
  if (!fs::exists(p)) return std::nullopt;
  return ScratchDrives::Read(p);
}

pid_t Start(const ScratchDrives& drives) {
  return orv::testing::StartBuilt(kInstall, {}, drives.Drive('C'), kKeys,
                                  {{"ORV_DRIVES", drives.Setting()}});
}

TEST(InstallKilled, DuringTheConfigSysUpdateTheOldFileIsNeverLost) {
  const std::string old = LargeConfigSys();

  // The run without a kill: what the update makes, and how long the run takes (the
  // middle one of three).
  std::vector<std::chrono::steady_clock::duration> times;
  std::string updated;
  for (int i = 0; i < 3; ++i) {
    ScratchDrives reference;
    ScratchDrives::Write(reference.Drive('C') / "CONFIG.SYS", old);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(orv::testing::WaitBuilt(Start(reference)), 1);  // no disk: not complete
    times.push_back(std::chrono::steady_clock::now() - t0);
    updated = ScratchDrives::Read(reference.Drive('C') / "CONFIG.SYS");
    ASSERT_NE(updated, old);
    ASSERT_EQ(Content(reference.Drive('C') / "CONFIG.BAK"), old);
  }
  std::sort(times.begin(), times.end());
  const auto run_time = times[1];

  const int signals[] = {SIGKILL, SIGTERM, SIGHUP, SIGINT};
  constexpr int kTrials = 24;
  int killed = 0, old_only = 0, both = 0, updated_seen = 0;
  for (int i = 0; i < kTrials; ++i) {
    SCOPED_TRACE(i);
    ScratchDrives d;
    const fs::path sys = d.Drive('C') / "CONFIG.SYS", bak = d.Drive('C') / "CONFIG.BAK";
    ScratchDrives::Write(sys, old);
    pid_t pid = Start(d);
    ASSERT_GT(pid, 0);
    // From the start to a little after the end of the uninterrupted run.
    std::this_thread::sleep_for(run_time * 1.1 * (i + 0.5) / kTrials);
    ::kill(pid, signals[i % 4]);
    const int status = orv::testing::WaitBuilt(pid);
    killed += status >= 128;
    // A stop signal ends the run without its temporary file; only a kill, which no
    // program can answer, may leave one behind (for the next run to remove).
    if (signals[i % 4] != SIGKILL) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(d.Drive('C') / "CONFIG.$$$")));
    }

    // Whole old or whole new, never a cut-down file, never the old one lost.
    const std::optional<std::string> sys_now = Content(sys), bak_now = Content(bak);
    ASSERT_TRUE(sys_now == old || (sys_now == updated && bak_now == old))
        << "CONFIG.SYS " << (sys_now ? sys_now->size() : 0) << " bytes, CONFIG.BAK "
        << (bak_now ? bak_now->size() : 0) << " bytes";
    if (bak_now) {
      EXPECT_EQ(bak_now, old);  // never made of anything but the whole old file
    }
    old_only += sys_now == old && !bak_now;
    both += sys_now == old && bak_now == old;
    updated_seen += sys_now == updated;

    // The run again, to its end.
    EXPECT_EQ(orv::testing::WaitBuilt(Start(d)), 1);
    EXPECT_EQ(Content(sys), updated);
    EXPECT_EQ(Content(bak), old);
    EXPECT_FALSE(fs::exists(d.Drive('C') / "CONFIG.$$$"));
  }
  EXPECT_GE(killed, kTrials / 4);  // the kills landed inside the runs
  std::cout << "kills inside the run: " << killed << " of " << kTrials
            << "; old file only: " << old_only << ", old file and its copy: " << both
            << ", updated: " << updated_seen << "\n";
}

}  // namespace
}  // namespace orv::install
