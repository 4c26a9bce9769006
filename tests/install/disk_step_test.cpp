/*
 * Runs the disk prompt, the archive step and the checks behind them against scratch drives and a
 * scripted console. A test usually puts a ZIP, a shell script or a copy of the running test
 * program on drive A:, calls the step, and then compares the abort flag, screen rows, error lines
 * and directory tree. Keys and console hooks have to be set before the call, because the step
 * reads keys and draws while it runs. Tests that go through a table build a new DiskFixture for
 * each case, so no file, key or abort flag carries over to the next.
 */
#include "install/disk_step.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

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

// Ends in a blank because the request adds the drive letter and a colon itself: with A: the screen
// shows "... in drive A:".
constexpr char kPrompt[] = "Insert the original PAYROLL DISK in drive ";

// An installation to C:\ORV\ from A:, a hard disk, with the target directory made.
struct DiskFixture : testing::InstallFixture {
  // The target directory is made here, so tests can list it or expect it to be empty even when the
  // step under test writes nothing.
  DiskFixture() {
    run.TargetDrive = 'C';
    run.TargetIsHardDisk = true;
    run.TargetDirectory = "\\ORV\\";
    run.SourceDrive = 'A';
    fs::create_directories(Target());
  }
  fs::path Disk() const { return drives.Drive('A'); }
  // The host side of C:\ORV\. It is fixed: a test that changes run.TargetDrive or
  // run.TargetDirectory has to work out its own host path.
  fs::path Target() const { return drives.Drive('C') / "ORV"; }
  // Text of the error window's message row, seen while it waits for its key.
  void WatchErrors() {
    // The window is gone by the time the step returns, so its row is copied just before a key is
    // taken. The first text that is not empty is kept, and later prompts cannot overwrite it. This
    // takes the single before_take hook, so a test that sets its own must copy the row there too.
    // The hook holds this fixture's address.
    con.before_take = [this] {
      if (error_row.empty()) error_row = Row(12);
    };
  }
  std::string error_row;
};

// A shell script on the disk in place of an archive program.
void WriteScript(const fs::path& p, const std::string& body) {
  ScratchDrives::Write(p, "#!/bin/sh\n" + body);
  // The owner's execute right is what lets the host start the script as a program; a file merely
  // written would be data.
  fs::permissions(p, fs::perms::owner_all);
}

// Three entries in a fixed order, PR.EXE, DATA and DATA/PR.TXT; the damaged-directory case depends
// on the last one being number 3. With no stub the result is a bare archive.
std::string SampleZip(std::string_view stub = {}) {
  ZipWriter z;
  z.Add("PR.EXE", "program");
  z.AddDirectory("DATA");
  z.Add("DATA/PR.TXT", "text\r\n");
  return z.Build(stub);
}

// The drives and console live in DiskFixture, apart from the gtest base, so a test body can also
// create further fixtures as plain local objects.
class DiskRequestTest : public DiskFixture, public ::testing::Test {};

TEST_F(DiskRequestTest, NothingIsShownWhenTheDiskIsInTheDrive) {
  ScratchDrives::Write(Disk() / "PRZIP.EXE", "x");
  // A key nobody should ask for: if it is still queued afterwards, the request returned without
  // waiting at a prompt.
  con.Type("k");
  const std::string before = m.screen.Text();
  DiskRequest(run, "PRZIP.EXE", kPrompt);
  EXPECT_EQ(m.screen.Text(), before);
  EXPECT_EQ(con.KeysLeft(), 1u);
  EXPECT_FALSE(run.Aborted);
}

TEST_F(DiskRequestTest, AsksUntilTheDiskIsInserted) {
  // The hook runs before each key is handed over. At the first key the disk is still missing,
  // which gives the beep and the "Incorrect Disk" row; at the second the file is created first, so
  // the check after that key finds it.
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
  // The prompt is centred in 71 columns, rounding down. The text with "A:" is 44 characters long,
  // so (71 - 44) / 2 gives 13 blanks in front.
  const std::size_t pad = (71 - text.size()) / 2;
  EXPECT_EQ(prompts[0], std::string(pad, ' ') + text);
  // The message of the first wrong answer stays on the screen after the right disk has been found.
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
  // The file that proves the right disk is present, so row 2 stays free of a prompt, while
  // INSTZIP.EXE is absent. A missing archive does not count as a failure: the step still returns
  // true and leaves just its heading.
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
    // In the second form each offset stored in the archive is too small by the length of the stub,
    // so the reader has to find that shift and add it. Both forms must unpack to the same files.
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
  // For unzip, -j drops the directories of the entries, so DATA/PR.TXT would land as PR.TXT. The
  // last check shows that the setting is kept from the unpacking and not removed from the
  // installer's own environment.
  m.env["UNZIP"] = "-j";  // would put every file into the target itself
  DeArchive(run, "PRZIP.EXE");
  EXPECT_TRUE(fs::exists(Target() / "DATA" / "PR.TXT"));
  EXPECT_FALSE(fs::exists(Target() / "PR.TXT"));
  EXPECT_EQ(m.Env("UNZIP"), "-j");
}

// An archive of a good file and one other entry, behind the program stub.
std::string WithEntry(const std::string& name, const std::string& data, std::uint32_t mode = 0) {
  ZipWriter z;
  // The harmless entry comes first on purpose: a step that wrote files while still checking names
  // would leave GOOD.TXT behind and change the tree.
  z.Add("GOOD.TXT", "good");
  z.Add(name, data, mode);
  return z.Build(DosStubProgram("stub"));
}

// Archives the step refuses before it writes anything: the error window's message, the
// line for standard error (the reason, after the archive's name).
TEST_F(DeArchiveTest, RefusedArchivesWriteNothingAndSayWhy) {
  const std::string sample = SampleZip(DosStubProgram("stub"));
  std::string wrong_directory = sample;
  // The last directory header belongs to DATA/PR.TXT, the third entry, hence "entry 3" in the
  // message. One byte is exchanged for another, so sizes and offsets remain right and nothing but
  // the header's signature is wrong.
  wrong_directory[wrong_directory.rfind("PK\x01\x02")] = 'Q';
  ZipWriter empty;
  struct Case {
    const char* what;
    std::string archive;
    const char* message;
    std::string reason;
  };
  // Readable archives with an entry that may not be written give "File access denied"; empty or
  // damaged ones give "ERROR #11". Mode 0120777 marks a Unix symbolic link. Control characters are
  // shown as "?" so that a name from the disk cannot send escape sequences to the terminal. A ZIP
  // end record without a comment is 22 bytes, so cutting off 30 removes it and part of the last
  // header.
  const std::vector<Case> cases = {
      {"a parent directory", WithEntry("../OUTSIDE.TXT", "x"), "File access denied",
       "refused, it holds \"../OUTSIDE.TXT\", outside C:\\ORV\\"},
      {"a parent directory further down", WithEntry("DATA/../../OUTSIDE.TXT", "x"),
       "File access denied", "refused, it holds \"DATA/../../OUTSIDE.TXT\", outside C:\\ORV\\"},
      {"backslashes", WithEntry("DATA\\..\\..\\OUTSIDE.TXT", "x"), "File access denied",
       "refused, it holds \"DATA\\..\\..\\OUTSIDE.TXT\", outside C:\\ORV\\"},
      {"an absolute path", WithEntry("/OUTSIDE.TXT", "x"), "File access denied",
       "refused, it holds \"/OUTSIDE.TXT\", outside C:\\ORV\\"},
      {"a drive", WithEntry("C:\\AUTOEXEC.BAT", "x"), "File access denied",
       "refused, it holds \"C:\\AUTOEXEC.BAT\", outside C:\\ORV\\"},
      {"a device", WithEntry("CON", "x"), "File access denied",
       "refused, it holds \"CON\": \"CON\" is the name of a DOS device"},
      {"a device with an extension, in a directory", WithEntry("DATA/aux.txt", "x"),
       "File access denied",
       "refused, it holds \"DATA/aux.txt\": \"aux.txt\" is the name of a DOS device"},
      {"a long name", WithEntry("LONGFILENAME.TXT", "x"), "File access denied",
       "refused, it holds \"LONGFILENAME.TXT\": \"LONGFILENAME.TXT\" is longer than DOS names are "
       "(8 characters, a dot and 3)"},
      {"a control character, shown as ?", WithEntry("A\x1B]2;X\x07.TXT", "x"), "File access denied",
       "refused, it holds \"A?]2;X?.TXT\": \"A?]2;X?.TXT\" holds a character that DOS names "
       "cannot hold"},
      {"a blank", WithEntry("MY FILE.TXT", "x"), "File access denied",
       "refused, it holds \"MY FILE.TXT\": \"MY FILE.TXT\" holds a character that DOS names "
       "cannot hold"},
      {"a link", WithEntry("LINK", "../", 0120777), "File access denied",
       "refused, \"LINK\" is a link"},
      {"no entries", empty.Build(DosStubProgram("stub")), "ERROR #11",
       "the archive is empty, it holds no files"},
      {"cut short", sample.substr(0, sample.size() - 30), "ERROR #11",
       "a damaged ZIP archive: the directory at its end is missing (the file may be cut short)"},
      {"a damaged directory", wrong_directory, "ERROR #11",
       "a damaged ZIP archive: entry 3 of its directory is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskFixture f;
    ScratchDrives::Write(f.Disk() / "PRZIP.EXE", c.archive);
    // Taken after the archive is written, so the comparison below sees nothing but what the step
    // itself changed.
    const std::vector<std::string> before = f.drives.Tree();
    f.WatchErrors();
    DeArchive(f.run, "PRZIP.EXE");
    EXPECT_TRUE(f.run.Aborted);
    EXPECT_NE(f.error_row.find(std::string(" ") + c.message + " "), std::string::npos)
        << f.error_row;
    EXPECT_EQ(f.con.error_lines,
              std::vector<std::string>{"A:PRZIP.EXE: " + c.reason + ": " + c.message});
    EXPECT_EQ(f.drives.Tree(), before);  // nothing inside the target, nothing outside
    // The tree covers what lies under the scratch root; a name that climbed higher would not show
    // there, so the folder above is checked separately.
    EXPECT_FALSE(fs::exists(f.drives.root().parent_path() / "OUTSIDE.TXT"));
  }
}

TEST(ArchiveEntries, DosNames) {
  struct Case {
    const char* name;
    bool dos;
  };
  // Each part of a path is tested, so DIR/PRN/A.TXT fails on its middle part. A device name has to
  // match the whole part before the dot: CON is refused, CONSOLE.TXT is not. Lower case is
  // accepted, at most one dot is allowed and not at the start of a name, and the lengths 8 and 3
  // are limits that may be reached, as in "$UNPACK!.{~}".
  for (const Case& c : std::vector<Case>{{"A.TXT", true},          {"readme.txt", true},
                                         {"ORVANTA1.EXE", true},   {"DATA/SUB/A.B", true},
                                         {"DATA/", true},          {"./A", true},
                                         {"NOEXT", true},          {"$UNPACK!.{~}", true},
                                         {"CONFIG.SYS", true},     {"CONSOLE.TXT", true},
                                         {"COM5", true},           {"CON", false},
                                         {"nul.dat", false},       {"LPT1", false},
                                         {"CLOCK$", false},        {"DIR/PRN/A.TXT", false},
                                         {"NINECHARS.TXT", false}, {"A.TEXT", false},
                                         {"A.B.C", false},         {".PROFILE", false},
                                         {"A*B", false},           {"A?", false},
                                         {"A:B", false},           {"A|B", false},
                                         {"A+B", false},           {"TAB\tX", false}}) {
    EXPECT_EQ(!WhyNotDosNames(c.name).has_value(), c.dos) << c.name;
  }
}

TEST(ArchiveEntries, StayInsideUnlessAbsoluteOrClimbing) {
  struct Case {
    const char* name;
    bool inside;
  };
  // The test looks at whole path parts, not at where the path ends up: "..A/B.." is fine because
  // neither part is exactly "..", while "A/.." is refused although it leads back to the start.
  // Backslashes separate parts just as slashes do, and a drive letter is refused even without a
  // slash after it, as in "c:A.TXT".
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
                                         {"C:\\A.TXT", false},
                                         {"c:A.TXT", false},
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
    // The copy is this test binary itself. Started with ORV_TEST_RECORD_ARGS set, it writes down
    // its working directory and parameter words and ends before any test runs.
    fs::copy_file("/proc/self/exe", f.Disk() / "PRZIP.EXE");
    f.m.env["ORV_TEST_RECORD_ARGS"] = record.string();
    f.run.TargetDrive = c.drive;
    f.run.TargetIsHardDisk = c.hard;
    f.run.TargetDirectory = c.directory;
    // Sets the current directory apart from the target: in the E: case the program must still
    // start in C:\ORV while its parameter names drive E.
    f.dos.ChDir("C:\\ORV");
    DeArchive(f.run, "PRZIP.EXE");
    EXPECT_FALSE(f.run.Aborted);
    const fs::path host_target = c.drive == 'C' ? f.Target() : f.drives.Drive('E');
    // The working directory comes first, then one line per word: "-o" and the target as a host
    // path, since a host program could do nothing with "C:\ORV\".
    EXPECT_EQ(ScratchDrives::Read(record),
              f.Target().string() + "\n-o\n" + host_target.string() + "\n");
  }
}

TEST_F(DeArchiveTest, AFileThatCannotBeRunIsReported) {
  // A DOS program with no ZIP behind it: there is nothing to unpack and the host cannot start it
  // either.
  ScratchDrives::Write(Disk() / "PRZIP.EXE", DosStubProgram("not an archive"));
  WatchErrors();
  DeArchive(run, "PRZIP.EXE");
  EXPECT_TRUE(run.Aborted);
  EXPECT_NE(error_row.find(" ERROR #11 "), std::string::npos) << error_row;
  // The progress window has to be taken down on the failing path as well.
  EXPECT_TRUE(run.shown.empty());
}

TEST_F(DeArchiveTest, AnArchiveThatFailsWhileUnpackingIsReportedNotTakenForDone) {
  // Stored data whose bytes were damaged: the entry list reads fine, the unpacking
  // finds the wrong check sum.
  std::string zip = SampleZip();
  // No stub is used here, so the first match is the stored content of PR.EXE. Changing one letter
  // keeps the length, and the directory and sizes still agree with the file.
  const std::size_t at = zip.find("program");
  ASSERT_NE(at, std::string::npos);
  zip[at] = 'P';
  ScratchDrives::Write(Disk() / "PRZIP.EXE", zip);
  WatchErrors();
  DeArchive(run, "PRZIP.EXE");
  EXPECT_TRUE(run.Aborted);
  EXPECT_NE(error_row.find(" ERROR #11 "), std::string::npos) << error_row;
}

TEST_F(DeArchiveTest, APasswordProtectedEntryIsRefusedAndSaysSo) {
  ScratchDrives::Write(
      Disk() / "PRZIP.EXE",
      testing::MadeByZip(drives.root(), {{"PLAIN.TXT", "plain"}, {"SECRET.TXT", "secret"}},
                         "secret"));
  const std::vector<std::string> before = drives.Tree();
  std::string progress;
  // This replaces the hook of WatchErrors, so it copies the error row as well. The whole screen is
  // kept from the first wait for a key, while the line naming the entry is still on it.
  con.before_take = [this, &progress] {
    if (progress.empty()) progress = m.screen.Text();
    if (error_row.empty()) error_row = Row(12);
  };
  DeArchive(run, "PRZIP.EXE");
  EXPECT_TRUE(run.Aborted);
  EXPECT_NE(error_row.find(" File access denied "), std::string::npos) << error_row;
  EXPECT_NE(progress.find("A:PRZIP.EXE: PLAIN.TXT is password-protected and cannot be unpacked"),
            std::string::npos)
      << progress;
  ASSERT_EQ(con.error_lines.size(), 1u);
  EXPECT_NE(con.error_lines[0].find("password-protected"), std::string::npos) << con.error_lines[0];
  EXPECT_EQ(drives.Tree(), before);  // nothing unpacked, no folder left behind
}

TEST_F(DeArchiveTest, AFileUnzipPassesOverFailsTheStepNamingIt) {
  // An entry in a method unzip cannot unpack (14, LZMA) beside one it can.
  ZipWriter z;
  z.Add("GOOD.TXT", "good");
  // The 0 is the mode; the method is the fourth argument.
  z.Add("ODD.TXT", "odd data", 0, 14);
  ScratchDrives::Write(Disk() / "PRZIP.EXE", z.Build(DosStubProgram("stub")));
  const std::vector<std::string> before = drives.Tree();
  WatchErrors();
  DeArchive(run, "PRZIP.EXE");
  EXPECT_TRUE(run.Aborted);
  EXPECT_NE(error_row.find(" ERROR #11 "), std::string::npos) << error_row;
  ASSERT_EQ(con.error_lines.size(), 1u);
  EXPECT_NE(con.error_lines[0].find("A:PRZIP.EXE: ODD.TXT was not unpacked"), std::string::npos)
      << con.error_lines[0];
  // GOOD.TXT could be unpacked, yet it is not in the target either: files reach the target when
  // the whole archive has succeeded, or not at all.
  EXPECT_EQ(drives.Tree(), before);
}

TEST_F(DeArchiveTest, FilesTakeTheNamesDosWouldStore) {
  struct Case {
    const char* what;
    std::vector<std::string> existing;  // files and directories ("/" at the end) in the target
    std::string entry;
    std::vector<std::string> after;  // the target's tree afterwards
  };
  // A file takes its upper-case name and replaces each existing spelling, so demo.txt and Demo.Txt
  // become one DEMO.TXT. An existing directory keeps the spelling it has, and a new one is made in
  // upper case.
  const std::vector<Case> cases = {
      {"a lower-case entry over an upper-case file", {"DEMO.TXT"}, "demo.txt", {"DEMO.TXT"}},
      {"an upper-case entry over a lower-case file", {"demo.txt"}, "DEMO.TXT", {"DEMO.TXT"}},
      {"a mixed-case entry over two spellings", {"demo.txt", "Demo.Txt"}, "dEMO.txt", {"DEMO.TXT"}},
      {"a new file", {}, "new.txt", {"NEW.TXT"}},
      {"into a directory there in another case",
       {"Samples/", "Samples/readme.txt"},
       "SAMPLES/README.TXT",
       {"Samples", "Samples/README.TXT"}},
      {"a new directory", {}, "data/pr.txt", {"DATA", "DATA/PR.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskFixture f;
    for (const std::string& e : c.existing) {
      if (e.back() == '/') {
        fs::create_directories(f.Target() / e);
      } else {
        ScratchDrives::Write(f.Target() / e, "old");
      }
    }
    ZipWriter z;
    z.Add(c.entry, "new");
    ScratchDrives::Write(f.Disk() / "PRZIP.EXE", z.Build(DosStubProgram("stub")));
    DeArchive(f.run, "PRZIP.EXE");
    EXPECT_FALSE(f.run.Aborted);
    std::vector<std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(f.Target()))
      tree.push_back(e.path().lexically_relative(f.Target()).generic_string());
    // Directory iteration has no defined order, so the list is sorted before it is compared.
    std::sort(tree.begin(), tree.end());
    EXPECT_EQ(tree, c.after);
    // A directory sorts before the files in it, so the last element of each expected list is the
    // unpacked file. Its content shows that it was replaced and not just renamed.
    EXPECT_EQ(ScratchDrives::Read(f.Target() / c.after.back()), "new");
  }
}

TEST_F(DeArchiveTest, ALinkInTheTargetIsNeverFollowed) {
  const fs::path elsewhere = drives.root() / "elsewhere";
  fs::create_directories(elsewhere);
  ScratchDrives::Write(elsewhere / "KEEP.TXT", "keep");
  // A directory of the archive where the target has a link: refused, naming it, and
  // nothing of the archive is moved in.
  fs::create_directory_symlink(elsewhere, Target() / "SAMPLES");
  ZipWriter z;
  // Placed before the entry that meets the link: its absence afterwards shows that the target is
  // checked for links before the first file is moved in.
  z.Add("DEMO.TXT", "demo");
  z.Add("SAMPLES/README.TXT", "readme");
  ScratchDrives::Write(Disk() / "PRZIP.EXE", z.Build(DosStubProgram("stub")));
  WatchErrors();
  DeArchive(run, "PRZIP.EXE");
  EXPECT_TRUE(run.Aborted);
  EXPECT_NE(error_row.find(" File access denied "), std::string::npos) << error_row;
  ASSERT_EQ(con.error_lines.size(), 1u);
  EXPECT_NE(con.error_lines[0].find("C:\\ORV\\SAMPLES is a link"), std::string::npos)
      << con.error_lines[0];
  EXPECT_FALSE(fs::exists(Target() / "DEMO.TXT"));
  EXPECT_FALSE(fs::exists(elsewhere / "README.TXT"));

  // A file of the archive where the target has a link: the link is replaced, the file
  // it pointed to stays as it was.
  DiskFixture f;
  const fs::path outside = f.drives.root() / "OUTSIDE.TXT";
  ScratchDrives::Write(outside, "outside");
  fs::create_symlink(outside, f.Target() / "DEMO.TXT");
  ZipWriter one;
  one.Add("DEMO.TXT", "demo");
  ScratchDrives::Write(f.Disk() / "PRZIP.EXE", one.Build(DosStubProgram("stub")));
  DeArchive(f.run, "PRZIP.EXE");
  EXPECT_FALSE(f.run.Aborted);
  // Writing through the link would also give the right content under this name, so both the kind
  // of the file and the untouched file elsewhere are checked.
  EXPECT_FALSE(fs::is_symlink(f.Target() / "DEMO.TXT"));
  EXPECT_EQ(ScratchDrives::Read(f.Target() / "DEMO.TXT"), "demo");
  EXPECT_EQ(ScratchDrives::Read(outside), "outside");
}

TEST_F(DeArchiveTest, AFolderLeftByAKilledUnpackingIsCleanedUp) {
  fs::create_directories(Target() / "$UNPACK.abc123" / "DATA");
  ScratchDrives::Write(Target() / "$UNPACK.abc123" / "DATA" / "HALF.TXT", "half");
  ScratchDrives::Write(Disk() / "PRZIP.EXE", SampleZip());
  DeArchive(run, "PRZIP.EXE");
  EXPECT_FALSE(run.Aborted);
  std::vector<std::string> top;
  for (const auto& e : fs::directory_iterator(Target()))
    top.push_back(e.path().filename().string());
  std::sort(top.begin(), top.end());
  // Neither the folder left by the earlier run nor one belonging to this run may remain beside the
  // unpacked files.
  EXPECT_EQ(top, (std::vector<std::string>{"DATA", "PR.EXE"}));
}

TEST_F(DeArchiveTest, TheArchiveProgramRunsWithoutATerminalOrInput) {
  const fs::path record = drives.root() / "session.txt";
  fs::copy_file("/proc/self/exe", Disk() / "PRZIP.EXE");
  m.env["ORV_TEST_RECORD_SESSION"] = record.string();
  DeArchive(run, "PRZIP.EXE");
  EXPECT_FALSE(run.Aborted);
  // A program that leads its own session has no controlling terminal, so opening /dev/tty fails,
  // and reading its input gives the end of the file at once. It can therefore neither draw over
  // the installer's screen nor stop to wait for a key.
  EXPECT_EQ(ScratchDrives::Read(record), "own session\nno terminal\ninput /dev/null\n");
}

TEST_F(DeArchiveTest, TheArchiveProgramsOutputShowsWhileItRuns) {
  // The program says one line, then waits (at most five seconds) for a sign that the
  // line has reached the screen before it goes on.
  const fs::path flag = drives.root() / "seen";
  WriteScript(
      Disk() / "PRZIP.EXE",
      "echo 'unpacking part one'\n"
      "i=0; while [ ! -e \"$ORV_TEST_FLAG\" ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done\n"
      "if [ -e \"$ORV_TEST_FLAG\" ]; then echo 'part two' > \"$ORV_TEST_FLAG.result\"; fi\n");
  m.env["ORV_TEST_FLAG"] = flag.string();
  int shown_at_row = 0;
  // Writes the flag file as soon as the line is on the screen, and that lets the script go on. If
  // output were shown only after the program had ended, the script would run through its 500 waits
  // of 0.01 seconds and write no result file. The row is recorded once, at the first sighting.
  con.on_present = [&] {
    if (shown_at_row != 0) return;
    for (int r = 1; r <= 25; ++r)
      if (Row(r).find("unpacking part one") != std::string::npos) shown_at_row = r;
    if (shown_at_row != 0) ScratchDrives::Write(flag, "");
  };
  DeArchive(run, "PRZIP.EXE");
  EXPECT_FALSE(run.Aborted);
  EXPECT_EQ(shown_at_row, 4);  // under the heading, "Please Wait..." and a blank line
  EXPECT_EQ(ScratchDrives::Read(drives.root() / "seen.result"), "part two\n");
}

TEST_F(DeArchiveTest, AnArchiveProgramThatFailsFailsTheStep) {
  WriteScript(Disk() / "PRZIP.EXE", "echo 'cannot go on'\nexit 3\n");
  WatchErrors();
  DeArchive(run, "PRZIP.EXE");
  EXPECT_TRUE(run.Aborted);
  EXPECT_NE(error_row.find(" ERROR #11 "), std::string::npos) << error_row;
  // The exit status appears in the line for standard error; the window shows just the general
  // message.
  EXPECT_EQ(con.error_lines,
            std::vector<std::string>{"A:PRZIP.EXE: ended with exit status 3: ERROR #11"});
}

TEST_F(DeArchiveTest, AMissingArchiveIsSkippedWithoutAMessage) {
  const std::string before = m.screen.Text();
  DeArchive(run, "PRZIP.EXE");
  EXPECT_FALSE(run.Aborted);
  EXPECT_EQ(m.screen.Text(), before);
}

TEST_F(DeArchiveTest, NothingHappensAfterAnAbort) {
  // A good archive is in the drive, so the abort flag is the one thing that can keep the target
  // empty.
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
  // The path is in DOS form, split at semicolons, and its first directory does not exist: the
  // search passes over it and goes on. For both places the drive in front of the archive's name is
  // dropped, and the result is a DOS path, although program_dir is a host path.
  m.env["PATH"] = "C:\\NOTHERE;E:\\TOOLS";
  EXPECT_EQ(FindArchive(run, "A:GLZIP.EXE"), "E:\\PROG\\GLZIP.EXE");
  EXPECT_EQ(FindArchive(run, "A:CKZIP.EXE"), "E:\\TOOLS\\CKZIP.EXE");
  EXPECT_EQ(FindArchive(run, "A:FUZIP.EXE"), std::nullopt);
  // With copies in both places, the one on the named drive wins over the one in the program's
  // directory.
  ScratchDrives::Write(Disk() / "GLZIP.EXE", "x");
  EXPECT_EQ(FindArchive(run, "A:GLZIP.EXE"), "A:GLZIP.EXE");
}

TEST_F(DeArchiveTest, TooLittleSpaceEndsTheProgramWithItsMessage) {
  ScratchDrives::Write(Disk() / "PRZIP.EXE", SampleZip());
  run.TargetDrive = 'G';  // no such drive: its free space is -1
  run.TargetDirectory.clear();
  // EXPECT_THROW checks the type alone, so the inner catch looks at the exit code and throws the
  // exception on for the macro to see.
  EXPECT_THROW(
      {
        try {
          DeArchive(run, "PRZIP.EXE");
        } catch (const ProgramEnd& e) {
          EXPECT_EQ(e.exit_code, 1);  // the installation is not complete
          throw;
        }
      },
      ProgramEnd);
  EXPECT_EQ(Row(1), "De-Archiving A:PRZIP.EXE to G:");
  EXPECT_EQ(Row(3), "***** INSUFFICIENT DISK SPACE, INSTALL ABORTED! *****");
  EXPECT_EQ(m.screen.CursorRow(), 25);
}

// An archive that would unpack to more than the target drive has free (as its
// directory states: here two files of almost 2 GB each, from a few bytes) ends the
// program as one too large does, before anything is unpacked.
TEST_F(DeArchiveTest, AnArchiveThatUnpacksToMoreThanIsFreeEndsTheProgram) {
  ZipWriter z;
  // The two large entries together state 4294967264 bytes, more than a signed 32-bit number can
  // hold, so the sum has to be made in a wider type.
  z.Add("SMALL.TXT", "small");
  z.AddStatingSize("BIG1.DAT", "zeros", 0x7FFFFFF0u);
  z.AddStatingSize("BIG2.DAT", "zeros", 0x7FFFFFF0u);
  ScratchDrives::Write(Disk() / "PRZIP.EXE", z.Build(DosStubProgram("stub")));
  const std::vector<std::string> before = drives.Tree();
  // Stays -1 if the step returns normally, so the single comparison below covers both that the
  // program ended and with which code.
  int status = -1;
  try {
    DeArchive(run, "PRZIP.EXE");
  } catch (const ProgramEnd& e) {
    status = e.exit_code;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Row(3), "***** INSUFFICIENT DISK SPACE, INSTALL ABORTED! *****");
  ASSERT_EQ(con.error_lines.size(), 1u);
  const std::string& line = con.error_lines[0];
  // rfind with position 0 can match at the start only, which makes this a test for the beginning
  // of the line.
  EXPECT_EQ(line.rfind("A:PRZIP.EXE unpacks to ", 0), 0u) << line;
  EXPECT_NE(line.find(" bytes, more than is free on C: ("), std::string::npos) << line;
  EXPECT_NE(line.find("): INSUFFICIENT DISK SPACE, INSTALL ABORTED!"), std::string::npos) << line;
  EXPECT_EQ(drives.Tree(), before);
  EXPECT_TRUE(run.shown.empty());  // no progress screen: the archive was never started
}

// An archive whose directory states less than its data holds gets no further than
// what it states: a file no larger than its largest entry, no more in all than its
// entries together. The step fails, and nothing of it stays.
TEST_F(DeArchiveTest, AnArchiveThatUnpacksToMoreThanItStatesIsStopped) {
  // The largest size this archive states is 1000 bytes, so BIG.DAT goes past the limit for a
  // single file.
  const std::string big(4 << 20, 'z');  // 4 MB of data, stated as 1000 bytes
  struct Case {
    const char* what;
    std::string archive;
  };
  ZipWriter one;
  one.Add("SMALL.TXT", "small");
  one.AddStatingSize("BIG.DAT", big, 1000);
  ZipWriter many;  // each within the largest entry, together more than all entries
  // This entry states its true size, 1048576 bytes, which sets both limits. The six after it state
  // 0 and hold 1048576 each: none is over the limit for one file, but together the seven come to
  // 7340032, so the limit on the total has to stop them.
  many.Add("LARGEST.DAT", std::string(1 << 20, 'a'));
  for (const char* n : {"A.DAT", "B.DAT", "C.DAT", "D.DAT", "E.DAT", "F.DAT"})
    many.AddStatingSize(n, std::string(1 << 20, 'b'), 0);
  const std::vector<Case> cases = {
      {"one entry that lies", one.Build(DosStubProgram("stub"))},
      {"many entries that lie", many.Build(DosStubProgram("stub"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskFixture f;
    ScratchDrives::Write(f.Disk() / "PRZIP.EXE", c.archive);
    const std::vector<std::string> before = f.drives.Tree();
    f.WatchErrors();
    DeArchive(f.run, "PRZIP.EXE");
    EXPECT_TRUE(f.run.Aborted);
    EXPECT_NE(f.error_row.find(" ERROR #11 "), std::string::npos) << f.error_row;
    ASSERT_EQ(f.con.error_lines.size(), 1u);
    EXPECT_NE(f.con.error_lines[0].find("A:PRZIP.EXE: it unpacks to more than its directory "
                                        "states ("),
              std::string::npos)
        << f.con.error_lines[0];
    // SMALL.TXT and LARGEST.DAT state their sizes truthfully, yet they are not kept either.
    EXPECT_EQ(f.drives.Tree(), before);
  }
}

TEST(UnpackedRoom, WholeAllocationUnitsForEachFileAndDirectory) {
  ScratchDrives d;
  ZipWriter z;
  z.Add("EMPTY.TXT", "");
  z.Add("ONE.TXT", "x");
  z.AddDirectory("DATA");
  // Holds one byte but states 12289: the room is reckoned from the stated size, before anything is
  // unpacked.
  z.AddStatingSize("DATA/BIG.DAT", "x", 3 * 4096 + 1);
  const fs::path archive = d.Drive('A') / "X.EXE";
  ScratchDrives::Write(archive, z.Build(DosStubProgram("stub")));
  struct statvfs sv;
  ASSERT_EQ(::statvfs(d.Drive('C').c_str(), &sv), 0);
  // The unit is asked of the file system that holds the target, so the expected figure is right
  // whatever the host uses.
  const std::uint64_t unit = sv.f_frsize;
  // Rounds up to whole units. With units of 4096, 12289 bytes need 16384 / 4096 = 4, and the total
  // is 0 for the empty file, 1 for ONE.TXT, 1 for DATA and 4, or 24576 bytes.
  const std::uint64_t big_units = (3 * 4096 + 1 + unit - 1) / unit;
  EXPECT_EQ(UnpackedRoom(archive, d.Drive('C')), (0 + 1 + 1 + big_units) * unit);
  // Without a ZIP directory no size can be known, and the answer is no value rather than 0, which
  // would read as "needs no room".
  ScratchDrives::Write(archive, DosStubProgram("no archive"));
  EXPECT_EQ(UnpackedRoom(archive, d.Drive('C')), std::nullopt);
}

// An archive needs twice its size free; the free space is capped at 2^31 - 1, so on
// a large disk the limit lies between 2^30 - 1 and 2^30 bytes. (Sparse files: they
// take no room on the host.)
TEST_F(DeArchiveTest, TheArchiveNeedsTwiceItsSizeOfFreeSpace) {
  const std::int32_t free = dos.DiskFree('C');
  // A missing drive reports -1, which would make the sizes below meaningless.
  ASSERT_GT(free, 0);
  // With the cap of 2147483647 free, this is 1073741823, and twice that is 2147483646, which fits.
  // One byte more doubles to 2147483648, too much and also past a signed 32-bit number, so the
  // doubling must be done in a wider type.
  const std::int64_t fits = free / 2;  // 2 * fits <= free
  for (std::int64_t size : {fits, fits + 1}) {
    SCOPED_TRACE(size);
    DiskFixture f;
    const fs::path archive = f.Disk() / "PRZIP.EXE";
    // resize_file needs an existing file, so an empty one is made first.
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
