/*
 * Checks the installer's file probes and its error window against scratch folders that stand for
 * DOS drives. A failed DOS call leaves a pending result; the probes must not leave one behind,
 * while CheckInstallIo turns it into an error window, clears it and marks the run as aborted. The
 * window is gone again when the call returns, so the tests copy the screen from a hook that runs
 * as a key is read.
 */
#include "install/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "install/report_error.h"
#include "install_test_support.h"

namespace orv::install {
namespace {

using testing::InstallFixture;
using testing::ScratchDrives;

// Names match without regard to case, with or without a backslash after the drive. A file that
// cannot be written, a directory and a missing drive all count as no file.
TEST(InstallFiles, FileExistsOnlyForFilesThatOpenForWriting) {
  InstallFixture f;
  const auto a = f.drives.Drive('A');
  ScratchDrives::Write(a / "install.exe", "MZ");
  ScratchDrives::Write(a / "READONLY.EXE", "MZ");
  ::chmod((a / "READONLY.EXE").c_str(), 0444);
  std::filesystem::create_directories(a / "SUBDIR");
  EXPECT_TRUE(FileExists(f.run, "A:INSTALL.EXE"));
  EXPECT_TRUE(FileExists(f.run, "a:\\Install.Exe"));
  EXPECT_FALSE(FileExists(f.run, "A:READONLY.EXE"));  // read-only counts as missing
  EXPECT_FALSE(FileExists(f.run, "A:SUBDIR"));
  EXPECT_FALSE(FileExists(f.run, "A:MISSING.EXE"));
  EXPECT_FALSE(FileExists(f.run, "B:INSTALL.EXE"));  // no such drive
  // The failed probes above must not leave an error that a later CheckInstallIo would report as
  // its own.
  EXPECT_EQ(f.dos.PendingResult(), 0);
}

// The directory part takes 26 characters, so 8 of the file name remain within 34 and the .EXE is
// lost. The file on disk therefore has no extension.
TEST(InstallFiles, FileExistsUsesTheFirst34Characters) {
  InstallFixture f;
  const std::string dir = "A:\\" + std::string(22, 'D') + "\\";  // 26 characters
  std::filesystem::create_directories(f.drives.Drive('A') / std::string(22, 'D'));
  ScratchDrives::Write(f.drives.Drive('A') / std::string(22, 'D') / "ABCDEFGH", "x");
  EXPECT_TRUE(FileExists(f.run, dir + "ABCDEFGH.EXE"));  // cut to ...\ABCDEFGH
}

// Callers get a side effect with the answer: the current drive and directory change. A missing
// directory still switches to its drive, while a missing drive leaves both as they were.
TEST(InstallFiles, DirectoryExistsMakesTheDriveAndDirectoryCurrent) {
  InstallFixture f;
  std::filesystem::create_directories(f.drives.Drive('E') / "ORV");
  EXPECT_TRUE(DirectoryExists(f.run, "E:\\ORV"));
  EXPECT_EQ(f.dos.CurrentDrive(), 'E');
  EXPECT_EQ(f.dos.CurrentDir(), "E:\\ORV");
  // A missing directory still changes the drive.
  EXPECT_FALSE(DirectoryExists(f.run, "C:\\NOPE"));
  EXPECT_EQ(f.dos.CurrentDrive(), 'C');
  EXPECT_EQ(f.dos.CurrentDir(), "C:\\");
  EXPECT_FALSE(DirectoryExists(f.run, "B:\\ORV"));  // no such drive
  EXPECT_EQ(f.dos.CurrentDrive(), 'C');
  EXPECT_EQ(f.dos.PendingResult(), 0);
}

TEST(InstallFiles, CheckInstallIoReportsAndClearsThePendingResult) {
  InstallFixture f;
  // With nothing pending the call must neither abort nor show a window.
  CheckInstallIo(f.run);
  EXPECT_FALSE(f.run.Aborted);
  f.dos.SetPending(doserr::kPathNotFound);
  std::string shown;
  f.con.before_take = [&] { shown = f.Row(12); };
  CheckInstallIo(f.run);
  EXPECT_TRUE(f.run.Aborted);
  EXPECT_EQ(f.dos.PendingResult(), 0);
  EXPECT_NE(shown.find(" Path not found "), std::string::npos) << shown;
}

TEST(InstallFiles, ACriticalErrorIsReportedAsItsRunTimeError) {
  InstallFixture f;
  // A write-protected disk: DOS error 19 with critical error 0 beside it.
  f.dos.InjectFault({0, "CONFIG.SYS", doserr::kWriteProtect, critical::kWriteProtect});
  // The fault has to be set before this call, which fails and leaves the result that
  // CheckInstallIo picks up.
  f.dos.Erase("C:\\CONFIG.SYS");
  std::string shown;
  f.con.before_take = [&] { shown = f.Row(12); };
  CheckInstallIo(f.run);
  EXPECT_NE(shown.find(" Disk is write-protected "), std::string::npos) << shown;
}

class InstallReportError : public InstallFixture, public ::testing::Test {};

TEST_F(InstallReportError, CodeZeroDoesNothing) {
  const std::string before = m.screen.Text();
  ReportError(run, 0);
  EXPECT_FALSE(run.Aborted);
  EXPECT_TRUE(con.tones.empty());
  EXPECT_EQ(m.screen.Text(), before);
}

TEST_F(InstallReportError, ShowsTheMessageWindowBeepsAndWaitsForAKey) {
  // This text starts at column 30 and the window at column 32, so most of it is covered. The later
  // comparison of the whole screen fails if the window does not put it back.
  m.screen.FastWrite("UNDER THE WINDOW", 12, 30, 0x1E);
  const std::string before = m.screen.Text();
  std::vector<std::string> rows;
  std::uint8_t frame_attr = 0, title_attr = 0;
  con.before_take = [&] {
    for (int r = 11; r <= 13; ++r) rows.push_back(Row(r));
    frame_attr = m.screen.At(32, 11).attr;
    title_attr = m.screen.At(37, 11).attr;
    rows.push_back(At(27, 25, 27));
  };
  // The key comes at 2000 ms, after the beep and the one-second wait, so it answers the prompt.
  // The hook therefore runs once and collects four rows.
  con.Press(key::ForChar('k'), 2000);
  ReportError(run, doserr::kFileNotFound);
  ASSERT_EQ(rows.size(), 4u);
  // "File not found" (14 characters) in a window from column 32 to column 49.
  EXPECT_EQ(rows[1].substr(31), "\xB3 File not found \xB3");
  // Row text counts from 0 and screen columns from 1, so index 31 is column 32. The width is 14
  // for the message, 2 for blanks and 2 for the frame, 18 in all.
  EXPECT_EQ(rows[0].substr(31, 1), "\xDA");
  EXPECT_EQ(rows[0].substr(48, 1), "\xBF");
  EXPECT_NE(rows[0].find(" ERROR "), std::string::npos);
  EXPECT_EQ(rows[3], " PRESS ANY KEY TO CONTINUE ");
  EXPECT_EQ(frame_attr, 0x07);
  EXPECT_EQ(title_attr, 0x07);
  EXPECT_TRUE(run.Aborted);
  EXPECT_EQ(m.screen.Text(), before);  // the window is gone
  ASSERT_FALSE(con.tones.empty());
  EXPECT_EQ(con.tones[0].hz, 800);
  // The beep (200 ms) and the wait of a second come before the key prompt.
  EXPECT_GE(con.Millis(), 2000);
}

// One key cuts the wait short and a second one answers the prompt, so the code left in KeyCode is
// that of b.
TEST_F(InstallReportError, AKeyPressedDuringTheWaitIsReadFirst) {
  con.Press(key::ForChar('a'));  // waiting already: no second of waiting, read at once
  con.Press(key::ForChar('b'));  // for the key prompt
  ReportError(run, 0xFF05);
  EXPECT_EQ(con.KeysLeft(), 0u);
  EXPECT_EQ(run.KeyCode, 'b');
  EXPECT_LT(con.Millis(), 1000);
}

// A code without a text of its own, such as 18, is shown by its number.
TEST_F(InstallReportError, MessagesComeFromTheProductsTable) {
  struct Case {
    std::uint16_t code;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{0x0D15, "Write-protected disk"},
                                         {0xFF05, "Data file in use - try again later"},
                                         {18, "ERROR #18"},
                                         {101, "Disk write error"}}) {
    SCOPED_TRACE(c.message);
    // A new fixture for each case, so that neither Aborted nor the screen carries over from the
    // one before.
    InstallFixture f;
    std::string shown;
    f.con.before_take = [&] { shown = f.Row(12); };
    ReportError(f.run, c.code);
    EXPECT_NE(shown.find(std::string(" ") + c.message + " "), std::string::npos) << shown;
    EXPECT_TRUE(f.run.Aborted);
  }
}

}  // namespace
}  // namespace orv::install
