// The built convert where the user goes next: on with the converted files, on with a set
// whose run did not end, or back with --restore. Whatever they did to the files meanwhile
// is theirs: the backup never shares storage with the set, a retry or a restore undoes
// only what the run did, and a file changed since is named and set aside, never lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <thread>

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

ProgramRun Convert(const fs::path& dir, std::vector<std::string> args) {
  return RunBuilt(BuiltProgram("convert"), args, dir, "");
}

// Changes one byte of a file where it stands, as a program that edits records in place
// does; the byte it wrote.
char EditInPlace(const fs::path& p, std::streamoff at) {
  std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(at);
  char c = 0;
  f.get(c);
  const char changed = static_cast<char>(c ^ 0x20);
  f.seekp(at);
  f.put(changed);
  return changed;
}

// The folders NAME.orv-changed-* in `dir`.
std::vector<fs::path> ChangedFolders(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("ACME.orv-changed-", 0) == 0) out.push_back(e.path());
  return out;
}

// The new files of a clean run of `set`.
Snapshot CleanRunOf(const Snapshot& set) {
  ScratchDir d;
  WriteFiles(d.path(), set);
  EXPECT_EQ(Convert(d.path(), {"--set", "ACME"}).exit_code, 0);
  return TopFiles(d.path());
}

TEST(UsersWork, TheBackupSharesNoStorageAndAnEditAfterTheRunIsSetAsideNeverLost) {
  ScratchDir d;
  WriteFiles(d.path(), Sample());
  ASSERT_EQ(Convert(d.path(), {"--set", "ACME"}).exit_code, 0);
  std::set<std::pair<dev_t, ino_t>> set_files;
  for (const auto& e : fs::directory_iterator(d.path())) {
    struct stat st;
    if (::stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      set_files.insert({st.st_dev, st.st_ino});
  }
  int copies = 0;
  for (const auto& e : fs::directory_iterator(d / "ACME.orv-backup/old")) {
    struct stat st;
    ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
    EXPECT_EQ(set_files.count({st.st_dev, st.st_ino}), 0u) << e.path();
    EXPECT_EQ(st.st_nlink, 1u) << e.path();
    ++copies;
  }
  EXPECT_EQ(copies, static_cast<int>(Sample().size()));

  // The new version edits the budgets where they stand.
  const char edited = EditInPlace(d / "ACME.BUD", 40);
  const Snapshot before = TakeSnapshot(d.path());
  const auto refused = Convert(d.path(), {"--restore", "ACME"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.out.find("ACME.BUD has changed since the conversion of ACME wrote it"),
            std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find("convert --restore ACME --force"), std::string::npos);
  EXPECT_EQ(DifferingFiles(TakeSnapshot(d.path()), before), std::vector<std::string>{});

  const auto forced = Convert(d.path(), {"--restore", "ACME", "--force"});
  EXPECT_EQ(forced.exit_code, 0) << forced.out;
  EXPECT_EQ(DifferingFiles(TopFiles(d.path()), Sample()), std::vector<std::string>{});
  const auto aside = ChangedFolders(d.path());
  ASSERT_EQ(aside.size(), 1u);
  const std::string kept = ReadText(aside[0] / "ACME.BUD");
  ASSERT_EQ(kept.size(), Sample().at("ACME.BUD").size());
  EXPECT_EQ(kept[40], edited);
  EXPECT_FALSE(fs::exists(d / "ACME.orv-backup"));
}

// A run that ended with an error leaves every file it wrote as it wrote it; the user
// goes on with them. Neither the retry nor the restore discards that work.
TEST(UsersWork, AFileAnUnfinishedRunWroteAndTheUserChangedIsNeverDiscarded) {
  ScratchDir d;
  Snapshot set = Sample();
  set.erase("ACME.EMP");  // the payroll transactions cannot be posted
  WriteFiles(d.path(), set);
  const auto failed = Convert(d.path(), {"--set", "ACME"});
  ASSERT_EQ(failed.exit_code, 1) << failed.out;
  EXPECT_NE(failed.out.find("a file it needs, ACME.EMP, is not in the set; running convert again "
                            "cannot mend that. Put the old files back with convert --restore ACME, "
                            "add ACME.EMP, and run convert again."),
            std::string::npos)
      << failed.out;
  EditInPlace(d / "ACME.GLA", 100);
  const Snapshot before = TakeSnapshot(d.path());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--set", "ACME"}, std::vector<std::string>{"--restore", "ACME"}}) {
    SCOPED_TRACE(args[0]);
    const auto r = Convert(d.path(), args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.out.find("ACME.GLA has changed since"), std::string::npos) << r.out;
    EXPECT_EQ(DifferingFiles(TakeSnapshot(d.path()), before), std::vector<std::string>{});
  }
  const Snapshot users = TopFiles(d.path());
  ASSERT_EQ(Convert(d.path(), {"--restore", "ACME", "--force"}).exit_code, 0);
  EXPECT_EQ(DifferingFiles(TopFiles(d.path()), set), std::vector<std::string>{});
  const auto aside = ChangedFolders(d.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadText(aside[0] / "ACME.GLA"), users.at("ACME.GLA"));
}

// Killed while it waits at the vendor question (the G/L converted, payroll not reached),
// then the old program is used once more on the employees: the retry converts the
// employees as they are now, exactly as a clean run of the edited set does.
TEST(UsersWork, AnOldFileEditedAfterAKillIsConvertedAsEdited) {
  ScratchDir d;
  WriteFiles(d.path(), Sample());
  int input = -1;
  const pid_t pid = StartBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n", {}, &input);
  ASSERT_GT(pid, 0);
  // Waits for the G/L transactions to be written, then for the question after them.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ReadText(d / "ACME.orv-backup/journal.txt").find("change ACME.GLT") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(pid, SIGKILL);
  EXPECT_EQ(WaitBuilt(pid), 128 + SIGKILL);
  ::close(input);

  Snapshot edited = Sample();
  std::string& emp = edited["ACME.EMP"];
  const auto at = emp.find("MARY ANDERSON");
  ASSERT_NE(at, std::string::npos);
  emp.replace(at, 4, "MARI");
  WriteFiles(d.path(), {{"ACME.EMP", emp}});
  const auto retry = Convert(d.path(), {"--set", "ACME"});
  EXPECT_EQ(retry.exit_code, 0) << retry.out;
  EXPECT_NE(retry.out.find("ACME.EMP has changed since; it is converted as it is now (backed up "
                           "again)."),
            std::string::npos)
      << retry.out;
  EXPECT_EQ(DifferingFiles(TopFiles(d.path()), CleanRunOf(edited)), std::vector<std::string>{});
  // The backup now holds the employees as edited.
  ASSERT_EQ(Convert(d.path(), {"--restore", "ACME"}).exit_code, 0);
  EXPECT_EQ(DifferingFiles(TopFiles(d.path()), edited), std::vector<std::string>{});
}

// A backup folder that is a link (to another directory's backup of a set of that name,
// or to this set's own backup moved away) is refused and never read or written through.
TEST(UsersWork, ABackupFolderThatIsALinkIsRefusedWithNothingChanged) {
  ScratchDir other, d;
  WriteFiles(other.path(), Sample());
  ASSERT_EQ(Convert(other.path(), {"--set", "ACME"}).exit_code, 0);
  for (const char* state : {"done", "in progress"}) {
    SCOPED_TRACE(state);
    WriteFiles(other / "ACME.orv-backup", {{"state", std::string(state) + "\n2027-01-01 00:00:00\n"}});
    fs::remove_all(d.path());
    fs::create_directories(d.path());
    WriteFiles(d.path(), Sample());
    fs::create_directory_symlink(other / "ACME.orv-backup", d / "ACME.orv-backup");
    const Snapshot here = TakeSnapshot(d.path()), there = TakeSnapshot(other.path());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--restore", "ACME"}, std::vector<std::string>{"--set", "ACME"},
          std::vector<std::string>{"--set", "ACME", "--dry-run"}}) {
      SCOPED_TRACE(args[0]);
      const auto r = Convert(d.path(), args);
      EXPECT_EQ(r.exit_code, 2);
      EXPECT_NE(r.out.find("ACME.orv-backup is a symbolic link"), std::string::npos) << r.out;
      EXPECT_EQ(DifferingFiles(TakeSnapshot(d.path()), here), std::vector<std::string>{});
      EXPECT_EQ(DifferingFiles(TakeSnapshot(other.path()), there), std::vector<std::string>{});
    }
  }
}

// The marker a killed run of another set left is no file of this set: its backup does
// not hold it, and its restore leaves none behind.
TEST(UsersWork, AMarkerLeftBehindIsNeverBackedUpNorLeftByARestore) {
  ScratchDir d;
  WriteFiles(d.path(), Sample());
  WriteFiles(d.path(), {{"ORV.TMP", std::string(256, 'm')}});
  ASSERT_EQ(Convert(d.path(), {"--set", "ACME"}).exit_code, 0);
  EXPECT_EQ(ReadText(d / "ACME.orv-backup/manifest.txt").find("ORV.TMP"), std::string::npos);
  EXPECT_FALSE(fs::exists(d / "ACME.orv-backup/old/ORV.TMP"));
  ASSERT_EQ(Convert(d.path(), {"--restore", "ACME"}).exit_code, 0);
  EXPECT_EQ(DifferingFiles(TopFiles(d.path()), Sample()), std::vector<std::string>{});
}

}  // namespace
}  // namespace orv::testing
