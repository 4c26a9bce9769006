// The safe keeping of a data set on the test machine: what is refused with nothing
// changed, the durable order of the backup and of the end, a backup that cannot be
// made, links, the shared tax tables, and a check-number file that cannot be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>

#include "convert/driver.h"
#include "convert/safety/backup.h"
#include "convert/safety/safe_run.h"
#include "convert/safety/set_files.h"
#include "platform/stop_signal.h"
#include "support/dir_snapshot.h"
#include "support/test_run.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::Snapshot;
using testing::TakeSnapshot;
using testing::TopFiles;

const Snapshot& Sample() {
  static const Snapshot s = testing::SampleSet();
  return s;
}

struct Result {
  int status = -1;
  std::vector<std::string> errors;  // the lines stream mode writes to standard error
  std::string screen;
};

// A whole run in `dir` for the name typed, Enter for every question and acknowledgement.
Result Convert(const fs::path& dir, const std::string& name, HostTrace* trace = nullptr,
               const Fault* fault = nullptr) {
  testing::RunIn t(dir);
  t.dos.trace = trace;
  if (fault) t.dos.InjectFault(*fault);
  t.con.esc_after_ms = 50;
  t.con.idle_key = key::kEnter;
  t.con.Type(name + "\n");
  Result r;
  try {
    ConversionRun(t.run);
    r.status = t.m.exit_status;
  } catch (const ProgramEnd& end) {
    r.status = end.exit_code;
  }
  t.dos.CloseAll();
  r.errors = t.con.error_lines;
  r.screen = t.m.screen.Text();
  return r;
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != l.npos; });
}

Snapshot Converted() {
  static const Snapshot s = [] {
    ScratchDir d;
    testing::WriteFiles(d.path(), Sample());
    EXPECT_EQ(Convert(d.path(), "ACME").status, 0);
    return TopFiles(d.path());
  }();
  return s;
}

struct Refusal {
  const char* what;
  std::function<void(const fs::path&)> arrange;
  const char* name;
  const char* says;
};

TEST(SafeConversion, RefusedWithNothingChanged) {
  auto sample = [](const fs::path& d) { testing::WriteFiles(d, Sample()); };
  auto converted_without_backup = [](const fs::path& d) { testing::WriteFiles(d, Converted()); };
  const std::vector<Refusal> cases = {
      {"a mistyped name", sample, "NOPE", "No file of the data set NOPE is in this directory"},
      {"names that differ only in case",
       [&](const fs::path& d) {
         sample(d);
         testing::WriteFiles(d, {{"acme.glt", Sample().at("ACME.GLT")}});
       },
       "ACME", "Files of ACME differ only in case: ACME.GLT and acme.glt"},
      {"a set converted elsewhere", converted_without_backup, "ACME",
       "ACME is already converted: ACME.APA, ACME.APF"},
      {"a new tax table's name", converted_without_backup, "FEDERAL",
       "FEDERAL is already converted: FEDERAL.TAX is a file of the new version"},
      {"one new file among old ones",
       [&](const fs::path& d) {
         sample(d);
         testing::WriteFiles(d, {{"ACME.GLR", std::string(69, '\0')}});
       },
       "ACME", "ACME is already converted: ACME.GLR is a file"},
      {"a folder named like a file of the set",
       [&](const fs::path& d) {
         sample(d);
         fs::create_directory(d / "ACME.GLA");
       },
       "ACME", "ACME.GLA is a folder"},
      {"a path in the name", sample, "..\\ACME", "cannot be a data set's name"},
      {"a damaged backup",
       [&](const fs::path& d) {
         sample(d);
         ASSERT_EQ(Convert(d, "ACME").status, 0);
         WriteState(BackupFolder(d, "ACME"), SetState::kInProgress, "2026-01-01 00:00:00", nullptr);
         testing::WriteFiles(BackupFolder(d, "ACME") / "old", {{"ACME.GLT", "changed"}});
       },
       "ACME",
       "The backup of ACME in ACME.orv-backup is damaged (its copy of ACME.GLT is not what its "
       "manifest says)"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir d;
    c.arrange(d.path());
    const Snapshot before = TakeSnapshot(d.path());
    const Result r = Convert(d.path(), c.name);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(AnyContains(r.errors, c.says))
        << (r.errors.empty() ? "no error line" : r.errors[0]);
    EXPECT_TRUE(AnyContains(r.errors, "Nothing was changed.") || AnyContains(r.errors, "name"));
    EXPECT_EQ(TakeSnapshot(d.path()), before);
  }
}

TEST(SafeConversion, ASecondRunIsRefusedAndSaysWhereTheOldFilesAre) {
  ScratchDir d;
  testing::WriteFiles(d.path(), Sample());
  ASSERT_EQ(Convert(d.path(), "ACME").status, 0);
  const Snapshot after = TakeSnapshot(d.path());
  const Result again = Convert(d.path(), "acme");  // DOS names know no case
  EXPECT_EQ(again.status, 2);
  ASSERT_EQ(again.errors.size(), 1u);
  EXPECT_NE(again.errors[0].find("was converted on "), std::string::npos) << again.errors[0];
  EXPECT_NE(again.errors[0].find("its old files are in ACME.orv-backup"), std::string::npos);
  EXPECT_EQ(TakeSnapshot(d.path()), after);
}

TEST(SafeConversion, AnotherRunInTheDirectoryIsRefused) {
  ScratchDir d;
  testing::WriteFiles(d.path(), Sample());
  const Snapshot before = TakeSnapshot(d.path());
  int fd = ::open(d.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // as a run in another process holds it
  const Result r = Convert(d.path(), "ACME");
  ::close(fd);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(AnyContains(r.errors, "Another conversion is running in this directory"));
  EXPECT_EQ(TakeSnapshot(d.path()), before);
  EXPECT_EQ(Convert(d.path(), "ACME").status, 0);  // once it has ended
}

// The order of the durable steps, from the host operations the run made.
TEST(SafeConversion, TheBackupIsOnDiskBeforeTheFirstChangeAndTheNewFilesBeforeDone) {
  ScratchDir d;
  testing::WriteFiles(d.path(), Sample());
  HostTrace trace;
  ASSERT_EQ(Convert(d.path(), "ACME", &trace).status, 0);
  const std::vector<std::string>& ops = trace.ops;
  const std::string dir = d.path().string();
  const std::string partial = PartialBackupFolder(d.path(), "ACME").string();
  const std::string backup = BackupFolder(d.path(), "ACME").string();
  auto first = [&](auto pred) {
    return static_cast<long>(std::find_if(ops.begin(), ops.end(), pred) - ops.begin());
  };
  auto index_of = [&](const std::string& op) {
    return first([&](const std::string& o) { return o == op; });
  };
  auto last_index_of = [&](auto pred) {
    for (long i = static_cast<long>(ops.size()) - 1; i >= 0; --i)
      if (pred(ops[static_cast<std::size_t>(i)])) return i;
    return -1L;
  };
  const long n = static_cast<long>(ops.size());
  // The first change to the set: a create, write, rename or delete of one of its names.
  const long first_change = first([&](const std::string& o) {
    for (const char* verb : {"create ", "write ", "rename ", "unlink "})
      if (o.rfind(verb + dir + "/", 0) == 0 && o.find(".orv-backup") == std::string::npos)
        return true;
    return false;
  });
  ASSERT_LT(first_change, n);
  // Each old file is copied into the backup, the copy flushed.
  for (const auto& [name, bytes] : Sample()) {
    SCOPED_TRACE(name);
    const std::string kept = partial + "/old/" + name;
    EXPECT_LT(index_of("copy " + dir + "/" + name + " " + kept), first_change);
    EXPECT_LT(index_of("fsync " + kept), first_change);
  }
  // The manifest, the state and both folders' names are on the disk before the folder
  // takes its name.
  const long named = index_of("rename " + partial + " " + backup);
  for (const char* file : {"/manifest.txt", "/state"})
    EXPECT_LT(index_of("fsync " + partial + file), named) << file;
  EXPECT_LT(index_of("fsyncdir " + partial + "/old"), named);
  EXPECT_LT(index_of("fsyncdir " + partial), named);
  EXPECT_LT(named, first_change);
  EXPECT_LT(index_of("fsyncdir " + dir), first_change);

  // Done is written last, over new files that are each flushed after their last write,
  // and a flushed directory.
  const long done = last_index_of([&](const std::string& o) {
    return o == "rename " + backup + "/.state.new " + backup + "/state";
  });
  ASSERT_GT(done, first_change);
  // Done stands only over a journal that is complete and on the disk, a report in place,
  // and its own contents flushed; the folder's names are flushed after it.
  const long journaled =
      last_index_of([&](const std::string& o) { return o == "fsync " + backup + "/journal.txt"; });
  EXPECT_GT(journaled, first_change);
  EXPECT_LT(journaled, done);
  for (const char* form : {"report.txt", "report.json", "report.html"})
    EXPECT_LT(last_index_of([&](const std::string& o) {
                return o == "rename " + backup + "/." + form + ".new " + backup + "/" + form;
              }),
              done)
        << form;
  EXPECT_LT(
      last_index_of([&](const std::string& o) { return o == "fsync " + backup + "/.state.new"; }),
      done);
  EXPECT_GT(last_index_of([&](const std::string& o) { return o == "fsyncdir " + backup; }), done);
  for (const auto& [name, bytes] : TopFiles(d.path())) {
    SCOPED_TRACE(name);
    const std::string p = dir + "/" + name;
    const long written = last_index_of(
        [&](const std::string& o) { return o == "write " + p || o == "create " + p; });
    const long flushed = last_index_of([&](const std::string& o) { return o == "fsync " + p; });
    if (written < 0) continue;  // an old file the new version keeps as it is (.BUD)
    EXPECT_GT(flushed, written);
    EXPECT_LT(flushed, done);
  }
  const long last_change = last_index_of([&](const std::string& o) {
    return o.rfind("unlink " + dir + "/", 0) == 0 || o.rfind("create " + dir + "/", 0) == 0;
  });
  const long dir_flushed =
      last_index_of([&](const std::string& o) { return o == "fsyncdir " + dir; });
  EXPECT_GT(dir_flushed, last_change);
  EXPECT_LT(dir_flushed, done);
  // The old files the end of the run deletes go only after the new files are flushed.
  EXPECT_LT(index_of("fsync " + dir + "/ACME.ARA"), index_of("unlink " + dir + "/ACME.CUS"));
}

// A run that ends early after its backup is made, while the old side of its report is
// still being read and the files it writes are being handed over to be written out: it
// ends not done, leaves no thread and no report behind, and the next run converts the
// set.
TEST(SafeConversion, ARunThatEndsEarlyLeavesNoReadingBehind) {
  struct Case {
    const char* what;
    Fault fault;
  };
  const Case cases[] = {
      {"an error in the first converter",
       {.at_op = 0, .file = "ACME.CNF", .code = doserr::kDiskReadError, .critical = -1}},
      {"an error in the chart",
       {.at_op = 0, .file = "ACME.CHR", .code = doserr::kAccessDenied, .critical = -1}},
      {"a disk gone soon after the backup",
       {.at_op = 3, .file = "", .code = doserr::kAccessDenied, .critical = -1, .lasting = true}},
      {"an error in the payroll transactions, the last converter",
       {.at_op = 0, .file = "ACME.PRT", .code = doserr::kDiskReadError, .critical = -1}},
      {"a full disk while the pays are posted to the employees",
       {.at_op = 0, .file = "ACME.PRA", .code = doserr::kDiskWriteError, .critical = -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir d;
    testing::WriteFiles(d.path(), Sample());
    const long threads = testing::ThreadCount();
    const Result r = Convert(d.path(), "ACME", nullptr, &c.fault);
    EXPECT_EQ(r.status, 1) << r.screen;
    EXPECT_EQ(testing::ThreadCount(), threads);
    const fs::path backup = BackupFolder(d.path(), "ACME");
    EXPECT_EQ(ReadState(backup).state, SetState::kInProgress);
    EXPECT_FALSE(fs::exists(backup / "report.txt"));
    EXPECT_EQ(Convert(d.path(), "ACME").status, 0);
    EXPECT_EQ(TopFiles(d.path()), Converted());
  }
}

// The hand-over of a file still being written: only the whole pages it has grown by
// since the last look (its last page is still written on, the pages before are not sent
// again), or the whole file when it changed since it was last handed over whole; a file
// that is another one now starts afresh, and one that is gone, or no file, is skipped
// without waiting on it. Nothing of it is a step of the durable order.
TEST(SafeConversion, AFileStillBeingWrittenIsHandedOverAsItGrows) {
  ScratchDir d;
  const fs::path f = d.path() / "ACME.PRT";
  const long page = std::max(::sysconf(_SC_PAGESIZE), 4096L);
  auto append = [&](std::size_t n) {
    std::ofstream(f, std::ios::binary | std::ios::app) << std::string(n, 'r');
  };
  append(static_cast<std::size_t>(page) * 2 + 100);
  host::WriteOutMark mark;
  EXPECT_EQ(host::StartWriteOutSince(f, false, &mark), 0);
  EXPECT_EQ(mark.grown, page * 2);  // the part page at the end stays for later
  append(static_cast<std::size_t>(page));
  EXPECT_EQ(host::StartWriteOutSince(f, false, &mark), 0);
  EXPECT_EQ(mark.grown, page * 3);
  EXPECT_EQ(mark.whole_size, -1);  // never handed over whole yet

  EXPECT_EQ(host::StartWriteOutSince(f, true, &mark), 0);
  EXPECT_EQ(mark.whole_size, page * 3 + 100);
  const std::int64_t whole_time = mark.whole_time;
  EXPECT_NE(whole_time, 0);

  // Replaced by another file, shorter (written beside it and renamed over it): it starts
  // afresh.
  const fs::path other = d.path() / "ACME.NEW";
  std::ofstream(other, std::ios::binary) << std::string(static_cast<std::size_t>(page) + 1, 'n');
  fs::rename(other, f);
  EXPECT_EQ(host::StartWriteOutSince(f, false, &mark), 0);
  EXPECT_EQ(mark.grown, page);
  EXPECT_EQ(mark.whole_size, -1);

  // Gone, a folder, a pipe, a link: skipped, the pipe not waited on.
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    int want;
  } skipped[] = {
      {"gone", [](const fs::path&) {}, ENOENT},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, EINVAL},
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, EINVAL},
      {"a link", [&](const fs::path& p) { fs::create_symlink(f, p); }, EINVAL},
  };
  for (const auto& c : skipped) {
    SCOPED_TRACE(c.what);
    const fs::path p = d.path() / "ACME.PRA";
    fs::remove_all(p);
    c.make(p);
    host::WriteOutMark m;
    EXPECT_EQ(host::StartWriteOutSince(p, false, &m), c.want);
    EXPECT_EQ(host::StartWriteOutSince(p, true, &m), c.want);
    EXPECT_EQ(m.grown, 0);
  }
}

// Every host operation of the backup failing in turn (a full disk, a missing right):
// nothing of the set is touched, the run says so and is not done, and the next run
// converts.
TEST(SafeConversion, ABackupThatCannotBeMadeTouchesNothing) {
  ScratchDir probe;
  testing::WriteFiles(probe.path(), Sample());
  HostTrace clean;
  ASSERT_EQ(Convert(probe.path(), "ACME", &clean).status, 0);
  const std::string backup = BackupFolder(probe.path(), "ACME").string();
  // The backup's operations: up to the flush of the directory after its folder is named.
  long backup_ops = 0;
  for (std::size_t i = 0; i < clean.ops.size(); ++i)
    if (clean.ops[i] == "fsyncdir " + probe.path().string()) {
      backup_ops = static_cast<long>(i) + 1;
      break;
    }
  ASSERT_GT(backup_ops, 30);
  for (long at = 1; at <= backup_ops; ++at) {
    SCOPED_TRACE("operation " + std::to_string(at) + " of the backup fails");
    ScratchDir d;
    testing::WriteFiles(d.path(), Sample());
    const Snapshot before = TakeSnapshot(d.path());
    HostTrace trace;
    trace.skip_sync = true;
    trace.fail_at = at;
    const Result r = Convert(d.path(), "ACME", &trace);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(AnyContains(r.errors, "The backup of ACME could not be made (")) << r.screen;
    EXPECT_EQ(TakeSnapshot(d.path()), before);
    EXPECT_EQ(Convert(d.path(), "ACME").status, 0);
    EXPECT_EQ(TopFiles(d.path()), Converted());
  }
}

TEST(SafeConversion, LinksAreNeverWrittenThrough) {
  ScratchDir d, elsewhere;
  testing::WriteFiles(d.path(), Sample());
  testing::WriteFiles(elsewhere.path(),
                      {{"x", "not a chart"}, {"y", "another name of this file"}, {"old", ""}});
  // A link named like a new file, a second name of a file elsewhere named like another
  // new file, and an old file that is itself a link.
  fs::create_symlink(elsewhere.path() / "x", d.path() / "ACME.GLA");
  fs::create_hard_link(elsewhere.path() / "y", d.path() / "ACME.PRA");
  testing::WriteFiles(elsewhere.path(), {{"old", Sample().at("ACME.APT")}});
  fs::remove(d.path() / "ACME.APT");
  fs::create_symlink(elsewhere.path() / "old", d.path() / "ACME.APT");
  const Snapshot outside = TakeSnapshot(elsewhere.path());

  ASSERT_EQ(Convert(d.path(), "ACME").status, 0);
  EXPECT_EQ(TakeSnapshot(elsewhere.path()), outside);
  EXPECT_FALSE(fs::is_symlink(d.path() / "ACME.GLA"));
  EXPECT_EQ(TopFiles(d.path()), Converted());
  // Put back, the links are links again, to where they led.
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(RestoreSet(d.path(), "ACME", out, out), 0);
  std::fclose(out);
  EXPECT_EQ(fs::read_symlink(d.path() / "ACME.GLA"), elsewhere.path() / "x");
  EXPECT_EQ(fs::read_symlink(d.path() / "ACME.APT"), elsewhere.path() / "old");
  EXPECT_EQ(TakeSnapshot(elsewhere.path()), outside);
}

// The owner and the mode of an old file come back with it.
TEST(SafeConversion, RestoreKeepsTheOwnerAndTheModeOfTheOldFiles) {
  ScratchDir d;
  testing::WriteFiles(d.path(), Sample());
  const fs::path glt = d.path() / "ACME.GLT";
  ASSERT_EQ(::chmod(glt.c_str(), 0640), 0);
  const bool can_give = ::chown(glt.c_str(), 1234, 5678) == 0;  // as root
  ASSERT_EQ(Convert(d.path(), "ACME").status, 0);
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(RestoreSet(d.path(), "ACME", out, out), 0);
  std::fclose(out);
  struct stat st;
  ASSERT_EQ(::stat(glt.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (can_give) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }
  EXPECT_EQ(TopFiles(d.path()), Sample());
}

// A restore that puts the files back but cannot remove the backup folder says so and ends
// 1; the folder is marked as put back, so that the next restore or run reads it right.
TEST(SafeConversion, ARestoreThatCannotRemoveItsBackupSaysSoAndIsReadRightAfterwards) {
  // Where the removal of the backup's contents comes in a restore.
  long removal = 0;
  {
    ScratchDir d;
    testing::WriteFiles(d.path(), Sample());
    ASSERT_EQ(Convert(d.path(), "ACME").status, 0);
    HostTrace counting;
    std::FILE* out = std::tmpfile();
    ASSERT_EQ(RestoreSet(d.path(), "ACME", out, out, &counting), 0);
    std::fclose(out);
    const std::string old_dir = BackupFolder(d.path(), "ACME").string() + "/old";
    for (std::size_t i = 0; i < counting.ops.size() && removal == 0; ++i)
      if (counting.ops[i] == "rmtree " + old_dir) removal = static_cast<long>(i) + 1;
    ASSERT_GT(removal, 0);
  }
  ScratchDir d;
  testing::WriteFiles(d.path(), Sample());
  ASSERT_EQ(Convert(d.path(), "ACME").status, 0);
  HostTrace failing;
  failing.fail_at = removal;
  failing.fail_errno = EACCES;
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(RestoreSet(d.path(), "ACME", out, out, &failing), 1);
  std::rewind(out);
  char buf[4096] = {};
  std::fread(buf, 1, sizeof buf - 1, out);
  std::fclose(out);
  EXPECT_NE(std::string(buf).find("The old files of ACME are back, but its backup folder "
                                  "ACME.orv-backup cannot be removed"),
            std::string::npos)
      << buf;
  EXPECT_EQ(TopFiles(d.path()), Sample());
  EXPECT_EQ(ReadState(BackupFolder(d.path(), "ACME")).state, SetState::kRestored);
  // The next run takes the set as the old set it is, and converts it.
  EXPECT_EQ(Convert(d.path(), "ACME").status, 0);
  EXPECT_EQ(TopFiles(d.path()), Converted());
}

// A backup an earlier version made (its journal names the shared files only) is restored
// as that version restored it: every own file as the manifest has it.
TEST(SafeConversion, ABackupOfAnEarlierVersionIsRestored) {
  ScratchDir d;
  testing::WriteFiles(d.path(), Sample());
  ASSERT_EQ(Convert(d.path(), "ACME").status, 0);
  const fs::path backup = BackupFolder(d.path(), "ACME");
  std::string manifest = testing::ReadText(backup / "manifest.txt");
  const auto at = manifest.find("journal own\n");
  ASSERT_NE(at, std::string::npos);
  manifest.erase(at, 12);
  std::string journal, line;
  std::istringstream in(testing::ReadText(backup / "journal.txt"));
  while (std::getline(in, line))
    if (line.find("ACME.") == std::string::npos && line != "complete") journal += line + "\n";
  testing::WriteFiles(backup, {{"manifest.txt", manifest}, {"journal.txt", journal}});
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(RestoreSet(d.path(), "ACME", out, out), 0);
  std::fclose(out);
  EXPECT_EQ(TopFiles(d.path()), Sample());
}

// A stop while the backup is being made leaves no partial folder behind.
TEST(SafeConversion, AStopWhileTheBackupIsMadeLeavesNoPartialFolder) {
  ScratchDir d;
  testing::WriteFiles(d.path(), Sample());
  InstallStopSignals();
  std::raise(SIGTERM);
  const SetListing files = ListSetFiles(d.path(), "ACME");
  EXPECT_THROW(MakeBackup(d.path(), "ACME", files.own, files.shared, "test", nullptr), ProgramEnd);
  ClearStopSignal();
  EXPECT_FALSE(fs::exists(PartialBackupFolder(d.path(), "ACME")));
  EXPECT_FALSE(fs::exists(BackupFolder(d.path(), "ACME")));
  EXPECT_EQ(TakeSnapshot(d.path()), Sample());
}

// A set without an old employee file posts its pays into the employee file it has, in
// place: its backup, a copy of its own, keeps the bytes it had and a restore gives them
// back.
TEST(SafeConversion, AnOldFileWrittenInPlaceLeavesItsBackupAsItWas) {
  ScratchDir d;
  Snapshot set = Sample();
  set.erase("ACME.EMP");
  // A part record at its end: not a whole file of the new version, which the run would
  // take for a set converted before.
  set["ACME.PRA"] = Converted().at("ACME.PRA") + "x";
  testing::WriteFiles(d.path(), set);
  const Snapshot before = TopFiles(d.path());
  // Converted; its checks cannot balance, since no old employee file gives the totals.
  const Result r = Convert(d.path(), "ACME");
  ASSERT_EQ(r.status, 1);
  ASSERT_TRUE(AnyContains(r.errors, "checks do not balance")) << r.screen;
  const fs::path kept = BackupFolder(d.path(), "ACME") / "old" / "ACME.PRA";
  EXPECT_NE(TopFiles(d.path()).at("ACME.PRA"), before.at("ACME.PRA"));  // the pays posted
  EXPECT_EQ(TopFiles(kept.parent_path()).at("ACME.PRA"), before.at("ACME.PRA"));
  EXPECT_EQ(fs::hard_link_count(kept), 1u);
  // What a run stopped between making that copy and naming it leaves; a restore (as
  // the next run makes it) removes it with everything else the run made.
  testing::WriteFiles(d.path(), {{".ACME.PRA.split", "half a copy"}});
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(RestoreSet(d.path(), "ACME", out, out), 0);
  std::fclose(out);
  EXPECT_EQ(TopFiles(d.path()), before);
}

TEST(SafeConversion, ACheckNumberFileThatCannotBeReadIsAnError) {
  ScratchDir d;
  testing::WriteFiles(d.path(), Sample());
  // A read error as a failing disk gives it: no critical error, the file is there.
  const Fault fault{.at_op = 0, .file = "ACME.PRK", .code = doserr::kDiskReadError, .critical = -1};
  const Result r = Convert(d.path(), "ACME", nullptr, &fault);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(AnyContains(r.errors, "ACME.PRK: Disk read error"))
      << (r.errors.empty() ? "" : r.errors[0]);
  EXPECT_TRUE(fs::exists(d.path() / "ACME.PRK"));  // kept, not taken for missing
  const Result retry = Convert(d.path(), "ACME");
  EXPECT_EQ(retry.status, 0);
  EXPECT_NE(retry.screen.find("did not end; its old files were put back"), std::string::npos);
  EXPECT_EQ(TopFiles(d.path()), Converted());
}

// A retry or a restore cut short (a kill, a power cut) after it had put some files back:
// those now hold what their copies hold, and the next retry or restore goes on from there
// rather than taking them for the user's work.
TEST(SafeConversion, ARetryOrRestoreCutShortGoesOnFromWhereItWas) {
  for (const bool restore : {false, true}) {
    SCOPED_TRACE(restore ? "restore" : "retry");
    ScratchDir d;
    testing::WriteFiles(d.path(), Sample());
    const Fault fault{
        .at_op = 0, .file = "ACME.PRK", .code = doserr::kDiskReadError, .critical = -1};
    ASSERT_EQ(Convert(d.path(), "ACME", nullptr, &fault).status, 1);
    // What the first steps of the undo did: one old file back, one new file gone.
    const fs::path old_dir = BackupFolder(d.path(), "ACME") / "old";
    fs::copy_file(old_dir / "ACME.GLT", d.path() / "ACME.GLT",
                  fs::copy_options::overwrite_existing);
    fs::remove(d.path() / "ACME.GLA");
    if (restore) {
      std::FILE* out = std::tmpfile();
      EXPECT_EQ(RestoreSet(d.path(), "ACME", out, out), 0);
      std::fclose(out);
      EXPECT_EQ(TopFiles(d.path()), Sample());
    } else {
      const Result r = Convert(d.path(), "ACME");
      EXPECT_EQ(r.status, 0) << (r.errors.empty() ? r.screen : r.errors[0]);
      EXPECT_EQ(TopFiles(d.path()), Converted());
    }
  }
}

// An old file the user changed after a run stopped is backed up again by the retry; a
// retry stopped after the manifest names the new copy but before the copy took its place
// is finished by the next one.
TEST(SafeConversion, ABackupMadeAgainAndCutShortIsFinished) {
  ScratchDir d;
  testing::WriteFiles(d.path(), Sample());
  const Fault fault{.at_op = 0, .file = "ACME.PRK", .code = doserr::kDiskReadError, .critical = -1};
  ASSERT_EQ(Convert(d.path(), "ACME", nullptr, &fault).status, 1);
  Snapshot edited = Sample();
  edited["ACME.BUD"][40] ^= 0x20;  // the budgets, which the run only reads
  testing::WriteFiles(d.path(), {{"ACME.BUD", edited.at("ACME.BUD")}});
  // What BackUpAgain had done when it stopped: the new copy beside the old one and the
  // manifest naming it.
  const fs::path backup = BackupFolder(d.path(), "ACME");
  testing::WriteFiles(backup / "old", {{".ACME.BUD.again", edited.at("ACME.BUD")}});
  Manifest m;
  std::string error;
  ASSERT_TRUE(ParseManifest(testing::ReadText(backup / "manifest.txt"), &m, &error)) << error;
  for (ManifestEntry& e : m.files)
    if (e.name == "ACME.BUD") e.sha256 = host::Sha256Of(edited.at("ACME.BUD"));
  testing::WriteFiles(backup, {{"manifest.txt", FormatManifest(m)}});

  const Result r = Convert(d.path(), "ACME");
  EXPECT_EQ(r.status, 0) << (r.errors.empty() ? r.screen : r.errors[0]);
  EXPECT_EQ(testing::ReadText(backup / "old/ACME.BUD"), edited.at("ACME.BUD"));
  EXPECT_FALSE(fs::exists(backup / "old/.ACME.BUD.again"));
  ScratchDir clean;
  testing::WriteFiles(clean.path(), edited);
  ASSERT_EQ(Convert(clean.path(), "ACME").status, 0);
  EXPECT_EQ(TopFiles(d.path()), TopFiles(clean.path()));
}

// The tax tables belong to every set of the directory: a restore puts back what this
// run replaced, unless another conversion has written them since.
TEST(SafeConversion, RestoreKeepsSharedFilesThatAnotherConversionWrote) {
  const std::string earlier(808 * 2, '\x11');
  for (bool rewritten_since : {false, true}) {
    SCOPED_TRACE(rewritten_since ? "written since" : "as the run left it");
    ScratchDir d;
    testing::WriteFiles(d.path(), Sample());
    testing::WriteFiles(d.path(), {{"FEDERAL.TAX", earlier}});
    const Snapshot before = TopFiles(d.path());
    ASSERT_EQ(Convert(d.path(), "ACME").status, 0);
    ASSERT_NE(TopFiles(d.path()).at("FEDERAL.TAX"), earlier);
    if (rewritten_since)
      testing::WriteFiles(d.path(), {{"FEDERAL.TAX", std::string(808 * 2, '\x22')}});
    std::FILE* out = std::tmpfile();
    EXPECT_EQ(RestoreSet(d.path(), "ACME", out, out), 0);
    std::rewind(out);
    char buf[4096] = {};
    std::fread(buf, 1, sizeof buf - 1, out);
    std::fclose(out);
    Snapshot now = TopFiles(d.path());
    if (rewritten_since) {
      EXPECT_EQ(now.at("FEDERAL.TAX"), std::string(808 * 2, '\x22'));
      EXPECT_NE(std::string(buf).find("Kept as it is: FEDERAL.TAX"), std::string::npos) << buf;
      now["FEDERAL.TAX"] = earlier;
    }
    EXPECT_EQ(now, before);  // the state and city tables the run made are removed
    EXPECT_FALSE(fs::exists(BackupFolder(d.path(), "ACME")));
  }
}

TEST(SafeConversion, RestoreRefusesWithoutABackup) {
  ScratchDir d;
  testing::WriteFiles(d.path(), Sample());
  std::FILE* sink = std::tmpfile();
  EXPECT_EQ(RestoreSet(d.path(), "ACME", sink, sink), 2);
  std::fclose(sink);
  EXPECT_EQ(TopFiles(d.path()), Sample());
}

}  // namespace
}  // namespace orv
