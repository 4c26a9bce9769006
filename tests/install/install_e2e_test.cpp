// End-to-end runs of the built installer in stream mode, with the sample
// distribution of the built maker and mapped drives in a scratch directory.
#include <gtest/gtest.h>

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

class InstallProgram : public ::testing::Test {
 protected:
  void MakeDistribution(bool one_folder) {
    std::vector<std::string> args;
    if (one_folder) args.push_back("--one-folder");
    args.push_back((drives.root() / "dist").string());
    ProgramRun r = RunBuilt(kMaker, args, drives.root(), "");
    ASSERT_EQ(r.exit_code, 0) << r.out;
  }
  // Runs install with A: mapped to the folder and C: to the scratch hard disk.
  ProgramRun Install(const fs::path& disk, const std::string& keys) {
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
  std::size_t at = 0;
  for (const std::string& line : closing) {
    at = r.out.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_NE(r.out.substr(0, r.out.find('\n')).find(" Orvanta Version 1.0  Install Program "),
            std::string::npos);
}

TEST_F(InstallProgram, NoModulesInstallsTheSamplesAndTheMainProgram) {
  MakeDistribution(true);
  ScratchDrives::Write(drives.Drive('C') / "CONFIG.SYS", "FILES=30\r\nBUFFERS=30\r\n");
  ProgramRun r = Install(drives.root() / "dist", FormKeys("NNNNNNNN"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(fs::is_regular_file(Target() / "DEMO.TXT"));
  EXPECT_TRUE(fs::is_regular_file(Target() / "ORV.EXE"));
  EXPECT_FALSE(fs::exists(Target() / "GL.EXE"));
  EXPECT_NE(r.out.find("No modules were selected to be installed."), std::string::npos)
      << r.out;
}

TEST_F(InstallProgram, TheNextDiskIsAskedForAndTheEndOfInputAbortsTheInstallation) {
  MakeDistribution(false);
  ProgramRun r = Install(drives.root() / "dist" / "DISK1", FormKeys("NNNNNNNN") + "\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(fs::is_regular_file(Target() / "DEMO.TXT"));
  EXPECT_FALSE(fs::exists(Target() / "ORV.EXE"));
  // The disk prompt met the end of the input, which counts as Esc.
  EXPECT_NE(r.out.find("WARNING: Installation was aborted and is not complete."),
            std::string::npos)
      << r.out;
}

TEST_F(InstallProgram, AnArchiveWithAParentDirectoryEntryIsRefused) {
  MakeDistribution(true);
  ZipWriter z;
  z.Add("GL.EXE", "program");
  z.Add("../../ESCAPE.TXT", "outside");
  ScratchDrives::Write(drives.root() / "dist" / "GLZIP.EXE", z.Build(DosStubProgram("stub")));
  ProgramRun r = Install(drives.root() / "dist", FormKeys("YNNNNNNN") + "\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(fs::exists(Target() / "GL.EXE"));
  for (const std::string& f : drives.Tree()) EXPECT_EQ(f.find("ESCAPE"), std::string::npos) << f;
  EXPECT_FALSE(fs::exists(drives.root().parent_path() / "ESCAPE.TXT"));
  EXPECT_NE(r.out.find("WARNING: Installation was aborted and is not complete."),
            std::string::npos)
      << r.out;
}

TEST_F(InstallProgram, HelpAndVersion) {
  ProgramRun help = RunBuilt(kInstall, {"--help"}, drives.root(), "");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("ORV_DRIVES"), std::string::npos);
  ProgramRun version = RunBuilt(kInstall, {"--version"}, drives.root(), "");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("orv-install ", 0), 0u);
}

}  // namespace
}  // namespace orv::install
