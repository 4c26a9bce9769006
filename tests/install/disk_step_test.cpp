#include "install/disk_step.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "install/archive_start.h"
#include "install/console.h"
#include "install/zip_archive.h"
#include "install_test_support.h"
#include "platform/program.h"

namespace orv::install {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDrives;

constexpr char kPrompt[] = "Insert the original PAYROLL DISK in drive ";

// An installation to C:\ORV\ from A:, a hard disk, with the target directory made.
struct DiskFixture : testing::InstallFixture {
  DiskFixture() {
    run.TargetDrive = 'C';
    run.TargetIsHardDisk = true;
    run.TargetDirectory = "\\ORV\\";
    run.SourceDrive = 'A';
    fs::create_directories(Target());
  }
  fs::path Disk() const { return drives.Drive('A'); }
  fs::path Target() const { return drives.Drive('C') / "ORV"; }
  // Text of the error window's message row, seen while it waits for its key.
  void WatchErrors() {
    con.before_take = [this] {
      if (error_row.empty()) error_row = Row(12);
    };
  }
  std::string error_row;
};

std::string SampleZip(std::string_view stub = {}) {
  ZipWriter z;
  z.Add("PR.EXE", "program");
  z.AddDirectory("DATA");
  z.Add("DATA/PR.TXT", "text\r\n");
  return z.Build(stub);
}

class DiskRequestTest : public DiskFixture, public ::testing::Test {};

TEST_F(DiskRequestTest, NothingIsShownWhenTheDiskIsInTheDrive) {
  ScratchDrives::Write(Disk() / "PRZIP.EXE", "x");
  con.Type("k");
  const std::string before = m.screen.Text();
  DiskRequest(run, "PRZIP.EXE", kPrompt);
  EXPECT_EQ(m.screen.Text(), before);
  EXPECT_EQ(con.KeysLeft(), 1u);
  EXPECT_FALSE(run.Aborted);
}

TEST_F(DiskRequestTest, AsksUntilTheDiskIsInserted) {
  int key_reads = 0;
  std::vector<std::string> prompts;
  con.before_take = [&] {
    prompts.push_back(Row(2));
    // The second key is pressed with the right disk in the drive.
    if (++key_reads == 2) ScratchDrives::Write(Disk() / "PRZIP.EXE", "x");
  };
  con.Type("ab");
  DiskRequest(run, "PRZIP.EXE", kPrompt);
  EXPECT_FALSE(run.Aborted);
  ASSERT_EQ(prompts.size(), 2u);
  const std::string text = std::string(kPrompt) + "A:";
  const std::size_t pad = (71 - text.size()) / 2;
  EXPECT_EQ(prompts[0], std::string(pad, ' ') + text);
  EXPECT_EQ(Row(4), "         Incorrect Disk, files not found.  INSERT CORRECT DISK.");
  EXPECT_EQ(BeepCount(), 1);  // after the first key only
}

TEST_F(DiskRequestTest, EscAtThePromptGivesUp) {
  con.Press(key::kEsc);
  DiskRequest(run, "PRZIP.EXE", kPrompt);
  EXPECT_TRUE(run.Aborted);
  EXPECT_EQ(BeepCount(), 1);
}

TEST_F(DiskRequestTest, ADiskWithTheCheckFileButWithoutTheArchiveIsSkippedSilently) {
  ScratchDrives::Write(Disk() / "INSTALL.EXE", "MZ");
  const InstallStep step{"INSTALL.EXE", "Insert the original INSTALL & SAMPLES DISK in drive ",
                         "INSTALLING THE SAMPLE DEMO FILES:", "INSTZIP.EXE"};
  EXPECT_TRUE(RunDiskStep(run, step));
  EXPECT_FALSE(run.Aborted);
  EXPECT_EQ(Row(1), "INSTALLING THE SAMPLE DEMO FILES:");
  EXPECT_EQ(Row(2), "");
  EXPECT_TRUE(fs::is_empty(Target()));
}

class DeArchiveTest : public DiskFixture, public ::testing::Test {};

TEST_F(DeArchiveTest, AZipBehindAProgramUnpacksIntoTheTarget) {
  // Offsets counted from the start of the file (as the sample disks have them), and
  // a stub simply put in front of an archive.
  for (bool adjusted : {true, false}) {
    SCOPED_TRACE(adjusted);
    DiskFixture f;
    const std::string stub = DosStubProgram("stub");
    ScratchDrives::Write(f.Disk() / "PRZIP.EXE", adjusted ? SampleZip(stub) : stub + SampleZip());
    DeArchive(f.run, "PRZIP.EXE");
    EXPECT_FALSE(f.run.Aborted);
    EXPECT_EQ(ScratchDrives::Read(f.Target() / "PR.EXE"), "program");
    EXPECT_EQ(ScratchDrives::Read(f.Target() / "DATA" / "PR.TXT"), "text\r\n");
    EXPECT_EQ(f.Row(1), "De-Archiving A:PRZIP.EXE to C:\\ORV\\");
    EXPECT_TRUE(f.run.shown.empty());  // the progress window is gone again
  }
}

TEST_F(DeArchiveTest, UnzipSettingsOfTheEnvironmentDoNotReachIt) {
  ScratchDrives::Write(Disk() / "PRZIP.EXE", SampleZip());
  m.env["UNZIP"] = "-j";  // would put every file into the target itself
  DeArchive(run, "PRZIP.EXE");
  EXPECT_TRUE(fs::exists(Target() / "DATA" / "PR.TXT"));
  EXPECT_FALSE(fs::exists(Target() / "PR.TXT"));
  EXPECT_EQ(m.Env("UNZIP"), "-j");
}

TEST_F(DeArchiveTest, EntriesLeavingTheTargetAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::string name;
    std::uint32_t unix_mode;
    std::string data;
  };
  const std::vector<Case> cases = {
      {"a parent directory", "../OUTSIDE.TXT", 0, "x"},
      {"a parent directory further down", "DATA/../../OUTSIDE.TXT", 0, "x"},
      {"backslashes", "DATA\\..\\..\\OUTSIDE.TXT", 0, "x"},
      {"an absolute path", "/OUTSIDE.TXT", 0, "x"},
      {"a link", "LINK", 0120777, "../"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskFixture f;
    ZipWriter z;
    z.Add("GOOD.TXT", "good");
    z.Add(c.name, c.data, c.unix_mode);
    ScratchDrives::Write(f.Disk() / "PRZIP.EXE", z.Build(DosStubProgram("stub")));
    const std::vector<std::string> before = f.drives.Tree();
    f.WatchErrors();
    DeArchive(f.run, "PRZIP.EXE");
    EXPECT_TRUE(f.run.Aborted);
    EXPECT_NE(f.error_row.find(" File access denied "), std::string::npos) << f.error_row;
    EXPECT_EQ(f.drives.Tree(), before);  // nothing inside the target, nothing outside
    EXPECT_FALSE(fs::exists(f.drives.root().parent_path() / "OUTSIDE.TXT"));
  }
}

TEST(ArchiveEntries, StayInsideUnlessAbsoluteOrClimbing) {
  struct Case {
    const char* name;
    bool inside;
  };
  for (const Case& c : std::vector<Case>{{"A.TXT", true},
                                         {"DIR/A.TXT", true},
                                         {"DIR/", true},
                                         {"..A/B..", true},
                                         {"./A", true},
                                         {"..", false},
                                         {"../A", false},
                                         {"A/..", false},
                                         {"A\\..\\..\\B", false},
                                         {"/etc/passwd", false},
                                         {"\\A", false}}) {
    EXPECT_EQ(EntryStaysInside(c.name), c.inside) << c.name;
  }
}

TEST_F(DeArchiveTest, AHostProgramGetsTheParameterWordsWithTheTargetTranslated) {
  struct Case {
    char drive;
    bool hard;
    std::string directory;
    fs::path host_target;
  };
  const std::vector<Case> cases = {
      {'C', true, "\\ORV\\", drives.Drive('C') / "ORV"},
      {'E', false, "", drives.Drive('E')},  // the root of a drive: " -o E:"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    DiskFixture f;
    const fs::path record = f.drives.root() / "args.txt";
    fs::copy_file("/proc/self/exe", f.Disk() / "PRZIP.EXE");
    f.m.env["ORV_TEST_RECORD_ARGS"] = record.string();
    f.run.TargetDrive = c.drive;
    f.run.TargetIsHardDisk = c.hard;
    f.run.TargetDirectory = c.directory;
    f.dos.ChDir("C:\\ORV");
    DeArchive(f.run, "PRZIP.EXE");
    EXPECT_FALSE(f.run.Aborted);
    const fs::path host_target = c.drive == 'C' ? f.Target() : f.drives.Drive('E');
    EXPECT_EQ(ScratchDrives::Read(record),
              f.Target().string() + "\n-o\n" + host_target.string() + "\n");
  }
}

TEST_F(DeArchiveTest, AFileThatCannotBeRunIsReported) {
  ScratchDrives::Write(Disk() / "PRZIP.EXE", DosStubProgram("not an archive"));
  WatchErrors();
  DeArchive(run, "PRZIP.EXE");
  EXPECT_TRUE(run.Aborted);
  EXPECT_NE(error_row.find(" ERROR #11 "), std::string::npos) << error_row;
  EXPECT_TRUE(run.shown.empty());
}

TEST_F(DeArchiveTest, AnArchiveThatFailsWhileUnpackingIsReportedNotTakenForDone) {
  // Stored data whose bytes were damaged: the entry list reads fine, the unpacking
  // finds the wrong check sum.
  std::string zip = SampleZip();
  const std::size_t at = zip.find("program");
  ASSERT_NE(at, std::string::npos);
  zip[at] = 'P';
  ScratchDrives::Write(Disk() / "PRZIP.EXE", zip);
  WatchErrors();
  DeArchive(run, "PRZIP.EXE");
  EXPECT_TRUE(run.Aborted);
  EXPECT_NE(error_row.find(" ERROR #11 "), std::string::npos) << error_row;
}

TEST_F(DeArchiveTest, AMissingArchiveIsSkippedWithoutAMessage) {
  const std::string before = m.screen.Text();
  DeArchive(run, "PRZIP.EXE");
  EXPECT_FALSE(run.Aborted);
  EXPECT_EQ(m.screen.Text(), before);
}

TEST_F(DeArchiveTest, NothingHappensAfterAnAbort) {
  ScratchDrives::Write(Disk() / "PRZIP.EXE", SampleZip());
  run.Aborted = true;
  DeArchive(run, "PRZIP.EXE");
  EXPECT_TRUE(fs::is_empty(Target()));
}

TEST_F(DeArchiveTest, TheArchiveIsFoundInTheProgramsDirectoryAndAlongThePath) {
  fs::create_directories(drives.Drive('E') / "PROG");
  fs::create_directories(drives.Drive('E') / "TOOLS");
  ScratchDrives::Write(drives.Drive('E') / "PROG" / "GLZIP.EXE", "x");
  ScratchDrives::Write(drives.Drive('E') / "TOOLS" / "CKZIP.EXE", "x");
  m.program_dir = (drives.Drive('E') / "PROG").string();
  m.env["PATH"] = "C:\\NOTHERE;E:\\TOOLS";
  EXPECT_EQ(FindArchive(run, "A:GLZIP.EXE"), "E:\\PROG\\GLZIP.EXE");
  EXPECT_EQ(FindArchive(run, "A:CKZIP.EXE"), "E:\\TOOLS\\CKZIP.EXE");
  EXPECT_EQ(FindArchive(run, "A:FUZIP.EXE"), std::nullopt);
  ScratchDrives::Write(Disk() / "GLZIP.EXE", "x");
  EXPECT_EQ(FindArchive(run, "A:GLZIP.EXE"), "A:GLZIP.EXE");
}

TEST_F(DeArchiveTest, TooLittleSpaceEndsTheProgramWithItsMessage) {
  ScratchDrives::Write(Disk() / "PRZIP.EXE", SampleZip());
  run.TargetDrive = 'G';  // no such drive: its free space is -1
  run.TargetDirectory.clear();
  EXPECT_THROW(
      {
        try {
          DeArchive(run, "PRZIP.EXE");
        } catch (const ProgramEnd& e) {
          EXPECT_EQ(e.exit_code, 0);
          throw;
        }
      },
      ProgramEnd);
  EXPECT_EQ(Row(1), "De-Archiving A:PRZIP.EXE to G:");
  EXPECT_EQ(Row(3), "***** INSUFFICIENT DISK SPACE, INSTALL ABORTED! *****");
  EXPECT_EQ(m.screen.CursorRow(), 25);
}

// An archive needs twice its size free; the free space is capped at 2^31 - 1, so on
// a large disk the limit lies between 2^30 - 1 and 2^30 bytes. (Sparse files: they
// take no room on the host.)
TEST_F(DeArchiveTest, TheArchiveNeedsTwiceItsSizeOfFreeSpace) {
  const std::int32_t free = dos.DiskFree('C');
  ASSERT_GT(free, 0);
  const std::int64_t fits = free / 2;  // 2 * fits <= free
  for (std::int64_t size : {fits, fits + 1}) {
    SCOPED_TRACE(size);
    DiskFixture f;
    const fs::path archive = f.Disk() / "PRZIP.EXE";
    ScratchDrives::Write(archive, "");
    fs::resize_file(archive, static_cast<std::uintmax_t>(size));
    bool ended = false;
    try {
      DeArchive(f.run, "PRZIP.EXE");
    } catch (const ProgramEnd&) {
      ended = true;
    }
    EXPECT_EQ(ended, size > fits);
    // An archive that fits is run (and fails: it is no archive).
    EXPECT_EQ(f.run.Aborted, !ended);
  }
}

}  // namespace
}  // namespace orv::install
