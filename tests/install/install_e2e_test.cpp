// End-to-end runs of the built installer in stream mode, with the sample
// distribution of the built maker and mapped drives in a scratch directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "install/zip_archive.h"
#include "install_test_support.h"
#include "support/run_program.h"

namespace orv::install {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDrives;
using ProgramRun = orv::testing::ProgramRun;
using orv::testing::RunBuilt;

const std::string kInstall = std::string(ORV_BUILD_DIR) + "/install";
const std::string kMaker = std::string(ORV_BUILD_DIR) + "/mkdistdisks";

// Keys for the form: target C:, a hard disk, \ORV created, source A:, then one
// answer per module.
std::string FormKeys(const std::string& modules) { return "\n\n\nY\n" + modules; }

// Google Test builds a new fixture object for each test, so every test starts with its own scratch
// drives and nothing installed by one can be seen by another. The tests run the built programs as
// separate processes and judge them by exit code, output and the files left on the drives.
class InstallProgram : public ::testing::Test {
 protected:
  // With one_folder the whole distribution lies in "dist" and A: can be mapped to it for a
  // complete run; without it the disks have folders of their own, such as "dist/DISK1". A failed
  // ASSERT leaves only this helper, so the test body still goes on and the first failure reported
  // is the one to read.
  void MakeDistribution(bool one_folder) {
    std::vector<std::string> args;
    if (one_folder) args.push_back("--one-folder");
    args.push_back((drives.root() / "dist").string());
    ProgramRun r = RunBuilt(kMaker, args, drives.root(), "");
    ASSERT_EQ(r.exit_code, 0) << r.out;
  }
  // Runs install with A: mapped to the folder and C: to the scratch hard disk.
  ProgramRun Install(const fs::path& disk, const std::string& keys) {
    // The setting is a list of letter=directory pairs joined by semicolons, for example
    // "A=<root>/dist;C=<scratch C>".
    const std::string drives_setting = "A=" + disk.string() + ";C=" + drives.Drive('C').string();
    return RunBuilt(kInstall, {}, drives.Drive('C'), keys,
                    {{"ORV_DRIVES", drives_setting}, {"ORV_DISPLAY", "colour"}});
  }
  fs::path Target() const { return drives.Drive('C') / "ORV"; }
  ScratchDrives drives;
};

TEST_F(InstallProgram, FullInstallationFromTheSampleDistribution) {
  MakeDistribution(true);
  ProgramRun r = Install(drives.root() / "dist", FormKeys("YYYYYYYY") + "\n");
  EXPECT_EQ(r.exit_code, 0);
  for (const char* f :
       {"DEMO.TXT", "SAMPLES/README.TXT", "ORV.EXE", "ORV.HLP", "README.TXT", "GL.EXE", "CK.EXE",
        "FU.EXE", "AR.EXE", "AP.EXE", "PR.EXE", "IN.EXE", "PS.EXE", "PS.TXT"})
    EXPECT_TRUE(fs::is_regular_file(Target() / f)) << f;
  // This test writes no CONFIG.SYS beforehand, so the installer creates one with both settings at
  // 20. As there was no old file, there is nothing to keep as CONFIG.BAK either.
  EXPECT_EQ(ScratchDrives::Read(drives.Drive('C') / "CONFIG.SYS"), "FILES=20\r\nBUFFERS=20\r\n");
  EXPECT_FALSE(fs::exists(drives.Drive('C') / "CONFIG.BAK"));
  const std::vector<std::string> closing = {
      "│Orvanta installation completed.",
      "│  TO RUN ORVANTA DO THE FOLLOWING STEPS:",
      "│    1. Reboot (turn off & on) your computer to enable new CONFIG.SYS file.",
      "│    2. Change to your new Orvanta directory (e.g. CD\\ORV).",
      "│    3. Type in the command ORV to start up software.",
      "│    4. Refer to the Getting Started manual to assist you as needed.",
  };
  // Each search starts where the line before was found, so the lines must appear in this order and
  // not merely somewhere. After a miss the position is npos and the later searches fail too, so
  // only the first failure tells anything.
  std::size_t at = 0;
  for (const std::string& line : closing) {
    at = r.out.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "\n" << r.out;
  }
  // Only the first line of the output is searched, so the title must stand at the top of the
  // screen.
  EXPECT_NE(r.out.substr(0, r.out.find('\n')).find(" Orvanta Version 1.0  Install Program "),
            std::string::npos);
}

TEST_F(InstallProgram, NoModulesInstallsTheSamplesAndTheMainProgram) {
  MakeDistribution(true);
  // Both values are above the 20 the installer asks for, so this run has no reason to change the
  // file.
  ScratchDrives::Write(drives.Drive('C') / "CONFIG.SYS", "FILES=30\r\nBUFFERS=30\r\n");
  ProgramRun r = Install(drives.root() / "dist", FormKeys("NNNNNNNN"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(fs::is_regular_file(Target() / "DEMO.TXT"));
  EXPECT_TRUE(fs::is_regular_file(Target() / "ORV.EXE"));
  EXPECT_FALSE(fs::exists(Target() / "GL.EXE"));
  EXPECT_NE(r.out.find("No modules were selected to be installed."), std::string::npos) << r.out;
}

// A: is mapped to the first disk alone. DEMO.TXT comes from that disk and ORV.EXE from a later
// one, so the run can't go on without another disk. What was installed before the abort stays on
// the target.
TEST_F(InstallProgram, TheNextDiskIsAskedForAndTheEndOfInputAbortsTheInstallation) {
  MakeDistribution(false);
  ProgramRun r = Install(drives.root() / "dist" / "DISK1", FormKeys("NNNNNNNN") + "\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(fs::is_regular_file(Target() / "DEMO.TXT"));
  EXPECT_FALSE(fs::exists(Target() / "ORV.EXE"));
  // The disk prompt met the end of the input, which counts as Esc.
  EXPECT_NE(r.out.find("WARNING: Installation was aborted and is not complete."), std::string::npos)
      << r.out;
}

// A General Ledger archive that cannot be installed: the installer says why on
// standard error and ends with status 1, with nothing of that archive written inside
// the target or outside it.
#ifdef ORV_FAILING_NEW
// An allocation failing at moments spread over a whole installation: it ends as done or
// as not done with a line that says so, never as a crash, and the next installation
// goes through.
TEST_F(InstallProgram, AnAllocationFailingAnywhereEndsItAsNotDoneNeverAsACrash) {
  if (orv::testing::kBuiltWithSanitizer) GTEST_SKIP() << "the sanitizer must be loaded first";
  MakeDistribution(true);
  const std::map<std::string, std::string> env = {
      {"ORV_DRIVES", "A=" + (drives.root() / "dist").string() + ";C=" + drives.Drive('C').string()}};
  const std::string keys = FormKeys("YNNNNNNN") + "\n";
  // Puts C: back to the state before an installation. It runs before each failing run but not
  // before the one after it, which has to cope with whatever the failed run left behind.
  auto fresh_disk = [&] {
    fs::remove_all(Target());
    fs::remove(drives.Drive('C') / "CONFIG.SYS");
    fs::remove(drives.Drive('C') / "CONFIG.BAK");
  };
  // Counts the allocations of one undisturbed run with the same keys and settings as the failing
  // runs, so that a position in the count means the same moment in both. The lower bound keeps the
  // moments distinct and above zero: even with 101 allocations they are at least 8 apart.
  const long total = orv::testing::AllocationsOf(kInstall, {}, drives.Drive('C'), keys, env);
  ASSERT_GT(total, 100);
  int out_of_memory = 0;
  constexpr int kMoments = 12;
  // Gives eleven moments, from one twelfth of the way to eleven twelfths. With 1200 allocations
  // they would be numbers 100, 200 and so on up to 1100.
  for (int i = 1; i < kMoments; ++i) {
    const long nth = total * i / kMoments;
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(total) + " fails");
    fresh_disk();
    ProgramRun r = RunBuilt(kInstall, {}, drives.Drive('C'), keys, orv::testing::FailingNew(nth, 1, env));
    // Status 0 is allowed because a failed allocation need not stop the installation. Any other
    // value than 0 or 1 counts as a crash.
    ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code << "\n" << r.out;
    if (r.exit_code == 1) {
      EXPECT_NE(r.out.find("install: "), std::string::npos) << r.out;
    }
    if (r.out.find("install: out of memory") != std::string::npos) ++out_of_memory;
    // Runs with the plain environment, so no allocation is made to fail, and on top of the remains
    // of the run before. It must finish and leave GL.EXE, which shows that a broken run doesn't
    // block the next.
    ProgramRun again = RunBuilt(kInstall, {}, drives.Drive('C'), keys, env);
    EXPECT_EQ(again.exit_code, 0) << again.out;
    EXPECT_TRUE(fs::is_regular_file(Target() / "GL.EXE"));
  }
  // Without this the loop could pass although no failure had ever reached the installer. At least
  // one moment must end in the out of memory message.
  EXPECT_GT(out_of_memory, 0);
}
#endif

// Each case takes the place of the sample GLZIP.EXE, and the form says yes only to the first
// module, so the run reaches the bad archive after the main program has been installed.
TEST_F(InstallProgram, ArchivesThatCannotBeInstalledAreRefusedSayingWhy) {
  // The harmless GL.EXE goes in ahead of the doubtful entry. If entries were unpacked as they
  // came, GL.EXE would be on the target by the time the second was refused, so its absence shows
  // that the archive is examined before anything is written.
  auto archive = [](const std::string& name, const std::string& data) {
    ZipWriter z;
    z.Add("GL.EXE", "program");
    z.Add(name, data);
    return z.Build(DosStubProgram("stub"));
  };
  // Both entries hold five bytes but state 0x7FFFFFF0, which is 2,147,483,632 bytes. Together they
  // state 4,294,967,264, only 32 below what would overflow 32 bits. The refusal must therefore
  // come from the stated sizes, not from the data.
  ZipWriter bomb;
  bomb.Add("GL.EXE", "program");
  bomb.AddStatingSize("GL1.DAT", "zeros", 0x7FFFFFF0u);
  bomb.AddStatingSize("GL2.DAT", "zeros", 0x7FFFFFF0u);
  // A good archive, cut in half in the table below. A ZIP file keeps its directory at the end, so
  // the first half has none.
  const std::string whole = archive("GL.TXT", "text");
  ZipWriter link;
  link.Add("GL.EXE", "program");
  // The octal mode is the Unix one for a symbolic link, 0120000, with permissions 0777. For such
  // an entry the data is the path the link leads to.
  link.Add("GL.LNK", "../../ESCAPE.TXT", 0120777);
  struct Case {
    const char* what;
    std::string archive;
    std::string line;  // on standard error
  };
  const std::vector<Case> cases = {
      {"a parent directory", archive("../../ESCAPE.TXT", "outside"),
       "A:GLZIP.EXE: refused, it holds \"../../ESCAPE.TXT\", outside C:\\ORV\\: File access "
       "denied"},
      {"a device", archive("AUX", "to the serial port"),
       "A:GLZIP.EXE: refused, it holds \"AUX\": \"AUX\" is the name of a DOS device: File access "
       "denied"},
      {"a drive", archive("C:\\ESCAPE.TXT", "outside"),
       "A:GLZIP.EXE: refused, it holds \"C:\\ESCAPE.TXT\", outside C:\\ORV\\: File access denied"},
      {"cut short", whole.substr(0, whole.size() / 2),
       "A:GLZIP.EXE: a damaged ZIP archive: the directory at its end is missing (the file may "
       "be cut short): ERROR #11"},
      {"empty", ZipWriter().Build(DosStubProgram("stub")),
       "A:GLZIP.EXE: the archive is empty, it holds no files: ERROR #11"},
      {"a link", link.Build(DosStubProgram("stub")),
       "A:GLZIP.EXE: refused, \"GL.LNK\" is a link: File access denied"},
      {"more than the disk holds", bomb.Build(DosStubProgram("stub")),
       "): INSUFFICIENT DISK SPACE, INSTALL ABORTED!"},
  };
  MakeDistribution(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(Target(), ec);
    ScratchDrives::Write(drives.root() / "dist" / "GLZIP.EXE", c.archive);
    ProgramRun r = Install(drives.root() / "dist", FormKeys("YNNNNNNN") + "\n");
    EXPECT_EQ(r.exit_code, 1);
    // The line break is part of the search, so the message must end there. For the disk space case
    // only the end of the line is compared.
    EXPECT_NE(r.out.find(c.line + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(Target() / "ORV.EXE"));  // the disks before it were installed
    EXPECT_FALSE(fs::exists(Target() / "GL.EXE"));
    // Neither a file that got out of the target nor unpacking leftovers may remain on the scratch
    // drives.
    for (const std::string& f : drives.Tree()) {
      EXPECT_EQ(f.find("ESCAPE"), std::string::npos) << f;
      EXPECT_EQ(f.find("$UNPACK"), std::string::npos) << f;
    }
    // The climbing name goes up two levels, so the directory above the scratch root is looked at
    // as well.
    EXPECT_FALSE(fs::exists(drives.root().parent_path() / "ESCAPE.TXT"));
  }
}

// CONFIG.SYS files as real set-ups write them, through the whole installation.
TEST_F(InstallProgram, RealConfigSysFormsKeepWhatTheyHave) {
  MakeDistribution(true);
  struct Case {
    const char* what;
    std::string old_sys;
    std::string new_sys;  // empty: left alone, no CONFIG.BAK
  };
  // The rule behind the table is a minimum of 20 for both settings: 40 and 25 are left alone,
  // while BUFFERS=10 is raised to 20. In the menu file the NET block keeps FILES=40 and has its
  // buffers raised from 15, and the PLAIN block, which has neither setting, gets both. As PLAIN is
  // the last block, its lines go at the end of the file.
  const std::vector<Case> cases = {
      {"FreeDOS forms with enough", "!FILES=40\r\n?BUFFERS=25\r\nDOS=HIGH\r\n", ""},
      {"a second BUFFERS number", "FILES=30\r\nBUFFERS=99,8\r\n", ""},
      {"tabs around the equals sign and before a comment",
       "FILES\t=\t40\t; handles for the network\r\nBUFFERS=\t40,0\r\n", ""},
      {"FreeDOS FILES with too few buffers", "!FILES=40\r\nBUFFERS=10,0\r\n",
       "!FILES=40\r\nBUFFERS=20\r\n"},
      {"a menu file",
       "[MENU]\r\nMENUITEM=NET, Network\r\nMENUITEM=PLAIN, Plain\r\n[COMMON]\r\n"
       "DEVICE=C:\\DOS\\HIMEM.SYS\r\n[NET]\r\nFILES=40\r\nBUFFERS=15,0\r\n[PLAIN]\r\n"
       "DEVICE=C:\\DOS\\EMM386.EXE NOEMS\r\n",
       "[MENU]\r\nMENUITEM=NET, Network\r\nMENUITEM=PLAIN, Plain\r\n[COMMON]\r\n"
       "DEVICE=C:\\DOS\\HIMEM.SYS\r\n[NET]\r\nFILES=40\r\nBUFFERS=20,0\r\n[PLAIN]\r\n"
       "DEVICE=C:\\DOS\\EMM386.EXE NOEMS\r\nFILES=20\r\nBUFFERS=20\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path sys = drives.Drive('C') / "CONFIG.SYS", bak = drives.Drive('C') / "CONFIG.BAK";
    fs::remove_all(Target());
    // A backup from the case before would make a case that expects none fail.
    fs::remove(bak);
    ScratchDrives::Write(sys, c.old_sys);
    ProgramRun r = Install(drives.root() / "dist", FormKeys("NNNNNNNN") + "\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("No modules were selected to be installed."), std::string::npos) << r.out;
    // An empty new_sys is a mark and not an expected content: the file must then equal the old
    // text byte for byte. Otherwise the backup below must hold the old text.
    EXPECT_EQ(ScratchDrives::Read(sys), c.new_sys.empty() ? c.old_sys : c.new_sys);
    if (c.new_sys.empty()) {
      EXPECT_FALSE(fs::exists(bak));
    } else {
      EXPECT_EQ(ScratchDrives::Read(bak), c.old_sys);
    }
    EXPECT_FALSE(fs::exists(drives.Drive('C') / "CONFIG.$$$"));
  }
}

// A CONFIG.SYS that is a link, through the whole installation: one to a file on a
// drive is updated there and stays a link; one that leads nowhere is refused, naming
// it, with status 1 and nothing written.
TEST_F(InstallProgram, AConfigSysThatIsALink) {
  MakeDistribution(true);
  const fs::path sys = drives.Drive('C') / "CONFIG.SYS", bak = drives.Drive('C') / "CONFIG.BAK";
  const fs::path real = drives.Drive('C') / "DOS" / "CONFIG.TXT";
  // FILES is too low and BUFFERS is missing, so the update has to change one line and add another.
  ScratchDrives::Write(real, "FILES=10\r\n");
  fs::create_symlink(real, sys);
  ProgramRun r = Install(drives.root() / "dist", FormKeys("NNNNNNNN") + "\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // Putting a new file in place of CONFIG.SYS would turn the link into an ordinary file; the new
  // text must go to the file it leads to. The backup still belongs beside the link, in the root of
  // C:.
  EXPECT_TRUE(fs::is_symlink(sys));
  EXPECT_EQ(ScratchDrives::Read(real), "FILES=20\r\nBUFFERS=20\r\n");
  EXPECT_EQ(ScratchDrives::Read(bak), "FILES=10\r\n");
  EXPECT_FALSE(fs::exists(drives.Drive('C') / "DOS" / "CONFIG.$$$"));

  // Removing a link takes away the link alone, not the file it leads to. The second half then
  // starts with a target and a root directory free of the first run's results.
  fs::remove(sys);
  fs::remove(bak);
  fs::remove_all(Target());
  fs::create_symlink(drives.Drive('C') / "GONE.SYS", sys);
  r = Install(drives.root() / "dist", FormKeys("NNNNNNNN") + "\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("install: C:\\CONFIG.SYS is a link to " +
                       (drives.Drive('C') / "GONE.SYS").string() +
                       ", which is missing: it is left as it is: File not found\n"),
            std::string::npos)
      << r.out;
  // The link is read instead of tested with exists, which follows links and would report a
  // dangling one as missing. Writing through it would have created GONE.SYS, so that file must not
  // appear.
  EXPECT_EQ(fs::read_symlink(sys), drives.Drive('C') / "GONE.SYS");
  EXPECT_FALSE(fs::exists(drives.Drive('C') / "GONE.SYS"));
  EXPECT_FALSE(fs::exists(bak));
  EXPECT_FALSE(fs::exists(Target() / "DEMO.TXT"));  // the installation ended there
}

// Archives made for the test in place of the sample one of the first disk, each with
// the target as a set-up may leave it.
TEST_F(InstallProgram, ArchivesThatAskOrClash) {
  MakeDistribution(true);
  const fs::path outside = drives.root() / "outside";
  // The archive, the preparation and the check are functions so that they run inside the loop, at
  // their turn, and not while the table is built. The loop clears the target first, and anything
  // prepared earlier would be lost.
  struct Case {
    const char* what;
    std::function<std::string()> archive;
    std::function<void()> prepare;
    int exit_code;
    std::string error_line;  // expected on standard error, empty: none
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"a password-protected entry",
       [this] {
         return testing::MadeByZip(drives.root(), {{"DEMO.TXT", "demo"}}, "secret");
       },
       [] {}, 1,
       "install: A:INSTZIP.EXE: DEMO.TXT is password-protected and cannot be unpacked: File "
       "access denied",
       [this] { EXPECT_FALSE(fs::exists(Target() / "DEMO.TXT")); }},
      {"a lower-case entry over an upper-case file",
       [] {
         ZipWriter z;
         z.Add("demo.txt", "new demo");
         return z.Build(DosStubProgram("stub"));
       },
       [this] { ScratchDrives::Write(Target() / "DEMO.TXT", "old demo"); }, 0, "",
       [this] {
         std::vector<std::string> names;
         // Lists the directory instead of asking for DEMO.TXT, because on a file system that tells
         // case apart a second file "demo.txt" could stand beside it. The order of a directory
         // listing is unspecified, hence the sort.
         for (const auto& e : fs::directory_iterator(Target()))
           names.push_back(e.path().filename());
         std::sort(names.begin(), names.end());
         EXPECT_EQ(names,
                   (std::vector<std::string>{"DEMO.TXT", "ORV.EXE", "ORV.HLP", "README.TXT"}));
         EXPECT_EQ(ScratchDrives::Read(Target() / "DEMO.TXT"), "new demo");
       }},
      {"a link in the target",
       [] {
         ZipWriter z;
         z.Add("DEMO.TXT", "demo");
         z.Add("SAMPLES/README.TXT", "readme");
         return z.Build(DosStubProgram("stub"));
       },
       [this, outside] {
         // The link needs a real directory behind it, so that SAMPLES/README.TXT would land in
         // "outside" if it were unpacked through the link.
         fs::create_directories(outside);
         fs::create_directories(Target());
         fs::create_directory_symlink(outside, Target() / "SAMPLES");
       },
       1,
       "install: A:INSTZIP.EXE: C:\\ORV\\SAMPLES is a link; the archive is not unpacked through "
       "it: File access denied",
       [this, outside] {
         EXPECT_TRUE(fs::is_empty(outside));
         // DEMO.TXT comes first in the archive and has nothing to do with the link, yet it must be
         // missing too: the archive is refused as a whole.
         EXPECT_FALSE(fs::exists(Target() / "DEMO.TXT"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Target());
    fs::remove_all(outside);
    // With settings that are already high enough, the outcome of each case depends on the archive
    // and the target, not on a CONFIG.SYS update.
    ScratchDrives::Write(drives.Drive('C') / "CONFIG.SYS", "FILES=30\r\nBUFFERS=30\r\n");
    ScratchDrives::Write(drives.root() / "dist" / "INSTZIP.EXE", c.archive());
    c.prepare();
    ProgramRun r = Install(drives.root() / "dist", FormKeys("NNNNNNNN") + " ");
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    if (!c.error_line.empty()) {
      EXPECT_NE(r.out.find(c.error_line + "\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("install: Installation was aborted and is not complete.\n"),
                std::string::npos)
          << r.out;
    }
    c.check();
  }
}

// No distribution is made, since the form is left before any disk is needed. The missing
// CONFIG.SYS shows that leaving the form writes nothing there.
TEST_F(InstallProgram, EscInTheFormEndsWithStatusOne) {
  ProgramRun r = Install(drives.root(), "{Esc}");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("WARNING: Installation was aborted and is not complete."), std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(drives.Drive('C') / "CONFIG.SYS"));
}

// Neither run is handed a drive mapping or keys, so both options must answer and end without them.
TEST_F(InstallProgram, HelpAndVersion) {
  ProgramRun help = RunBuilt(kInstall, {"--help"}, drives.root(), "");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("ORV_DRIVES"), std::string::npos);
  ProgramRun version = RunBuilt(kInstall, {"--version"}, drives.root(), "");
  EXPECT_EQ(version.exit_code, 0);
  // A backward search from position 0 can match only at the very start, so this tests that the
  // output begins with the program's name.
  EXPECT_EQ(version.out.rfind("orv-install ", 0), 0u);
}

}  // namespace
}  // namespace orv::install
