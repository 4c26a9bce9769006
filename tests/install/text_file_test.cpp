/*
 * Checks DOS text files read and written through TextFile, and one record file, against real files
 * on a scratch drive C. The file calls do not return their errors: an error stays pending in the
 * shared Dos object until IoResult hands it over and clears it. While it is pending, further file
 * calls do nothing, so the places where a test calls IoResult decide which later calls take
 * effect.
 */
#include "platform/dos/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install_test_support.h"

namespace orv {
namespace {

using install::testing::ScratchDrives;

struct TextFiles : ::testing::Test {
  TextFiles() : dos(DriveMap::Parse(drives.Setting()), drives.Drive('C')) {}
  std::vector<std::string> ReadAll(const std::string& name) {
    TextFile f(dos);
    f.Assign(name);
    f.Reset();
    std::vector<std::string> lines;
    while (!f.Eof()) lines.push_back(f.ReadLn());
    f.Close();
    // One check at the end is enough: an error from Reset or ReadLn stays pending, makes Eof true
    // so that the loop ends, and is still there to be reported here.
    EXPECT_EQ(dos.IoResult(), 0);
    return lines;
  }
  // Must be declared before dos, whose initializer uses these folders.
  ScratchDrives drives;
  Dos dos;
};

TEST_F(TextFiles, LinesOfAnyLengthAndEveryLineEnd) {
  const std::string long_line(5000, 'L');
  // The host name is lower case and the DOS name upper case, yet they must meet. A lone LF ends a
  // line, a lone CR stays inside it, and the last line needs no end.
  ScratchDrives::Write(drives.Drive('C') / "config.sys",
                       "A\r\n" + long_line + "\r\nB\nC\rD\r\n\r\nLAST");
  EXPECT_EQ(ReadAll("C:\\CONFIG.SYS"),
            (std::vector<std::string>{"A", long_line, "B", "C\rD", "", "LAST"}));
}

TEST_F(TextFiles, AReadOnlyFileCanBeReadButNotWritten) {
  const auto path = drives.Drive('C') / "CONFIG.SYS";
  ScratchDrives::Write(path, "FILES=30\r\nBUFFERS=25\r\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_EQ(ReadAll("C:\\CONFIG.SYS"), (std::vector<std::string>{"FILES=30", "BUFFERS=25"}));
  RecordFile f(dos);
  f.Assign("C:\\CONFIG.SYS");
  // Opening for reading alone succeeds on a read-only file, so the refusal comes at the Write.
  // IoResult then clears it, or the Reset below would be skipped.
  f.ResetForReading(1);
  const std::uint8_t b = 'X';
  f.Write(&b);
  EXPECT_EQ(dos.IoResult(), doserr::kAccessDenied);
  f.Reset(1);  // opened for writing too: refused
  EXPECT_EQ(dos.IoResult(), doserr::kAccessDenied);
}

TEST_F(TextFiles, CtrlZEndsTheFile) {
  // The literal is split because "a" and "f" are hex digits and would otherwise be read as part of
  // the \x1A escape.
  ScratchDrives::Write(drives.Drive('C') / "A.TXT",
                       "ONE\r\n\x1A"
                       "after\r\n");
  EXPECT_EQ(ReadAll("A.TXT"), (std::vector<std::string>{"ONE"}));
  ScratchDrives::Write(drives.Drive('C') / "B.TXT", "ONE\x1A");
  EXPECT_EQ(ReadAll("B.TXT"), (std::vector<std::string>{"ONE"}));
}

TEST_F(TextFiles, WrittenLinesEndInCrLfUnderAnUpperCaseName) {
  TextFile f(dos);
  f.Assign("c:\\new.txt");
  f.Rewrite();
  f.WriteLn("FILES=20");
  // Write adds no line end, so this and the next call make one line.
  f.Write("BUFF");
  f.WriteLn("ERS=20");
  f.Close();
  EXPECT_EQ(dos.IoResult(), 0);
  EXPECT_EQ(ScratchDrives::Read(drives.Drive('C') / "NEW.TXT"), "FILES=20\r\nBUFFERS=20\r\n");
  f.Rewrite();  // truncates
  f.Close();
  EXPECT_EQ(ScratchDrives::Read(drives.Drive('C') / "NEW.TXT"), "");
}

TEST_F(TextFiles, WhileAResultIsPendingNothingHappens) {
  ScratchDrives::Write(drives.Drive('C') / "A.TXT", "ONE\r\nTWO\r\n");
  TextFile f(dos);
  f.Assign("A.TXT");
  f.Reset();
  EXPECT_EQ(f.ReadLn(), "ONE");
  dos.SetPending(doserr::kDiskReadError);
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.ReadLn(), "");
  f.Close();  // does nothing either: the file stays open
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(dos.IoResult(), doserr::kDiskReadError);
  // With the error taken, reading goes on at TWO: the ReadLn made while it was pending used up no
  // line.
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(f.ReadLn(), "TWO");
  f.Close();
  EXPECT_EQ(dos.IoResult(), 0);
}

TEST_F(TextFiles, WrongUseLeavesTheRunTimeErrors) {
  TextFile f(dos);
  f.Assign("A.TXT");
  f.ReadLn();
  EXPECT_EQ(dos.IoResult(), doserr::kFileNotOpen);
  // Creates A.TXT, which lets the later Reset succeed. Reading a file opened by Rewrite gives 104,
  // and writing to one opened by Reset gives 105.
  f.Rewrite();
  f.ReadLn();
  EXPECT_EQ(dos.IoResult(), 104);
  f.Close();
  f.Reset();
  f.WriteLn("X");
  EXPECT_EQ(dos.IoResult(), 105);
  f.Close();
  f.Close();
  EXPECT_EQ(dos.IoResult(), doserr::kFileNotOpen);
  f.Assign("MISSING.TXT");
  f.Reset();
  EXPECT_EQ(dos.IoResult(), doserr::kFileNotFound);
  // The error has been taken by now, but the file never opened, so Eof still ends a reading loop.
  EXPECT_TRUE(f.Eof());
}

TEST_F(TextFiles, PlannedFaultsHitTextFilesToo) {
  ScratchDrives::Write(drives.Drive('C') / "A.TXT", "ONE\r\n");
  // The file exists and is readable, so the refusal can come from nothing but this planned fault.
  dos.InjectFault({0, "A.TXT", doserr::kAccessDenied, -1});
  TextFile f(dos);
  f.Assign("A.TXT");
  f.Reset();
  EXPECT_EQ(dos.IoResult(), doserr::kAccessDenied);
  EXPECT_FALSE(f.IsOpen());
}

}  // namespace
}  // namespace orv
