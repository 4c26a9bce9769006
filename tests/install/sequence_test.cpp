/*
 * Drives the installer's form and then its step sequence on the in-process test machine, and
 * checks the exit code, the files on the scratch drives and the text left on the screen. A test
 * first puts files on drive A, then queues its keys in advance, because the form and the sequence
 * take them from the same console one after the other. The sequence ends by throwing ProgramEnd,
 * which carries the exit code. Prompts that are gone by then are watched by a before_take hook,
 * which sees the screen just before a key is taken.
 */
#include "install/sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/form.h"
#include "install/zip_archive.h"
#include "install_test_support.h"
#include "platform/program.h"

namespace orv::install {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDrives;

// Builds an archive in memory with a single entry. The tests check just whether the unpacked file
// exists, so the same four bytes serve as content under whatever name is given.
std::string Archive(const std::string& file) {
  ZipWriter z;
  z.Add(file, "data");
  return z.Build(DosStubProgram("stub"));
}

class InstallSequence : public testing::InstallFixture, public ::testing::Test {
 protected:
  // Runs the form with the keys, then the sequence to its end.
  void Install(const std::string& keys) {
    // The keys are queued before the form starts. What the form does not use goes on to the
    // prompts of the sequence, so one key too many or too few shifts the later answers.
    con.Type(keys);
    RunInstallForm(run);
    try {
      RunInstallSequence(run);
    } catch (const ProgramEnd& e) {
      exit_code = e.exit_code;
    }
  }
  // The MessageWindow's interior rows (screen rows 20 to 23), from column 5.
  std::string MessageRow(int row) const { return At(5, 19 + row, 72); }
  // rfind with start position 0 can match at the very beginning alone, so this is a prefix test.
  // As a two-argument function it fits EXPECT_PRED2, which prints both strings on failure.
  static bool Starts(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
  }
  void Disk(const std::string& file, const std::string& data) {
    ScratchDrives::Write(drives.Drive('A') / file, data);
  }
  // Enough for a run without modules: INSTALL.EXE is the check file of the first step, and the two
  // archives belong to the first two steps.
  void SampleDisks() {
    Disk("INSTALL.EXE", DosStubProgram("install"));
    Disk("INSTZIP.EXE", Archive("DEMO.TXT"));
    Disk("MAINZIP.EXE", Archive("ORV.EXE"));
  }
  // Stays -1 until a ProgramEnd is caught, so a sequence that merely returned could not pass for
  // exit code 0.
  int exit_code = -1;
};

// Form keys: C:, hard disk, \ORV (made), A:, then the module answers.
std::string Form(const std::string& modules) { return "\n\n\nY\n" + modules; }

TEST_F(InstallSequence, EscInTheFormShowsTheAbortMessageAndTouchesNothing) {
  SampleDisks();
  // Queued ahead of Install, whose empty string adds nothing, so Esc is the one key the form gets.
  con.Press(key::kEsc);
  Install("");
  EXPECT_EQ(exit_code, 1);  // nothing was installed
  EXPECT_EQ(con.error_lines,
            std::vector<std::string>{"Installation was aborted and is not complete."});
  EXPECT_EQ(MessageRow(1), std::string(72, ' '));
  EXPECT_PRED2(Starts, MessageRow(2), "WARNING: Installation was aborted and is not complete.");
  EXPECT_PRED2(Starts, MessageRow(3), "         Type INSTALL to begin again.");
  EXPECT_FALSE(fs::exists(drives.Drive('C') / "CONFIG.SYS"));
  // The window's lower frame is on row 24, so the cursor is left on the line below it.
  EXPECT_EQ(m.screen.CursorRow(), 25);
  // The form stays on the screen above the message window.
  EXPECT_NE(Row(4).find("Enter disk drive to install software on"), std::string::npos);
}

TEST_F(InstallSequence, AllModulesNoInstallsSamplesAndMainProgram) {
  SampleDisks();
  // One Enter more than the form needs: drive C has no CONFIG.SYS here, whereas the tests that
  // write one first queue no such key.
  Install(Form("NNNNNNNN") + "\n");
  EXPECT_EQ(exit_code, 0);
  EXPECT_FALSE(run.Aborted);
  EXPECT_TRUE(fs::exists(drives.Drive('C') / "ORV" / "DEMO.TXT"));
  EXPECT_TRUE(fs::exists(drives.Drive('C') / "ORV" / "ORV.EXE"));
  // The closing stands in the form's window, which no longer shows the form.
  EXPECT_EQ(Row(3),
            "\xB3No modules were selected to be installed." + std::string(37, ' ') + "\xB3");
  EXPECT_PRED2(Starts, Row(4), "\xB3      Type INSTALL to begin again.");
  // The window has 78 columns between its frame characters. The closing sentence on row 3 is 41
  // characters long, hence the 37 blanks after it.
  EXPECT_EQ(Row(5), "\xB3" + std::string(78, ' ') + "\xB3");
  EXPECT_EQ(Row(20), "");  // the message window is gone
}

TEST_F(InstallSequence, ATargetThatIsNoHardDiskIsWarnedAboutFirst) {
  SampleDisks();
  std::vector<std::string> seen;
  // Keys taken while the form is still in its fields are passed over. The warning's key adds four
  // message rows and the prompt on row 25, so a size of 5 shows that the hook recorded exactly one
  // key.
  con.before_take = [this, &seen] {
    if (run.CurrentField > 13) {
      for (int r = 1; r <= 4; ++r) seen.push_back(MessageRow(r));
      seen.push_back(At(27, 25, 27));
    }
  };
  // Enter takes C:, N says it is no hard disk, a backslash and Enter give the root directory,
  // Enter takes A:, and eight Enters go through the module questions.
  con.Type("\nN\\\n\n" + std::string(8, '\n'));
  con.Press(key::kEsc);  // at the warning
  RunInstallForm(run);
  EXPECT_THROW(RunInstallSequence(run), ProgramEnd);
  ASSERT_EQ(seen.size(), 5u);
  // The third line fills the window's width, so the lines move up by one.
  EXPECT_PRED2(Starts, seen[0], "    Orvanta requires a hard disk or up to 2.5meg disk");
  EXPECT_EQ(seen[1], "    space to fit all program files on.  To abort installation press ESC.");
  EXPECT_EQ(seen[4], " PRESS ANY KEY TO CONTINUE ");
  EXPECT_TRUE(run.Aborted);
  EXPECT_PRED2(Starts, MessageRow(2), "WARNING: Installation was aborted and is not complete.");
  EXPECT_FALSE(fs::exists(drives.Drive('A') / "CONFIG.SYS"));
}

TEST_F(InstallSequence, AFailedArchiveRunIsFollowedByTheNextDiskPromptOnceThenTheAbort) {
  // Accounts Payable and Payroll chosen; the Payroll disk is not in the drive.
  SampleDisks();
  // Plain text is no ZIP archive, so this step fails and opens the error window, which uses up the
  // first x.
  Disk("APZIP.EXE", "no archive");
  int prompts = 0;
  // Counts the keys taken while the Payroll prompt is up. A second prompt after the x, with the
  // disk still absent, would make this 2.
  con.before_take = [this, &prompts] {
    if (MessageRow(2).find("PAYROLL DISK in drive A:") != std::string::npos) ++prompts;
  };
  // With both settings already at 20, no question about the file comes up to use one of the queued
  // keys.
  ScratchDrives::Write(drives.Drive('C') / "CONFIG.SYS", "FILES=20\r\nBUFFERS=20\r\n");
  // Keys: the form, a key for the error window, one for the Payroll disk prompt.
  Install(Form("NNNNYYNN") + "xx");
  EXPECT_EQ(exit_code, 1);
  EXPECT_TRUE(run.Aborted);
  EXPECT_EQ(prompts, 1);
  EXPECT_PRED2(Starts, MessageRow(2), "WARNING: Installation was aborted and is not complete.");
}

TEST_F(InstallSequence, AfterAFailedArchiveAPayrollDiskInTheDriveIsNotAskedFor) {
  SampleDisks();
  Disk("APZIP.EXE", "no archive");
  Disk("PRZIP.EXE", Archive("PR.EXE"));
  ScratchDrives::Write(drives.Drive('C') / "CONFIG.SYS", "FILES=20\r\nBUFFERS=20\r\n");
  Install(Form("NNNNYYNN") + "x");  // one key for the error window
  EXPECT_EQ(exit_code, 1);
  EXPECT_TRUE(run.Aborted);
  // The single x went to the error window. The abort keeps Payroll from being unpacked, but its
  // disk is still looked for, and finding it avoids a prompt.
  EXPECT_EQ(con.KeysLeft(), 0u);
  EXPECT_FALSE(fs::exists(drives.Drive('C') / "ORV" / "PR.EXE"));  // not unpacked after the abort
  EXPECT_PRED2(Starts, MessageRow(2), "WARNING: Installation was aborted and is not complete.");
}

TEST_F(InstallSequence, AnAbortInTheLastStepThatRunsIsReportedInTheFormsWindow) {
  SampleDisks();
  Disk("APZIP.EXE", "no archive");
  ScratchDrives::Write(drives.Drive('C') / "CONFIG.SYS", "FILES=20\r\nBUFFERS=20\r\n");
  // Accounts Payable is the last module chosen, so no further step follows the failure. The
  // warning then stands on row 3, not in the message window as it does when Payroll comes next.
  Install(Form("NNNNYNNN") + "x");
  EXPECT_EQ(exit_code, 1);
  EXPECT_TRUE(run.Aborted);
  EXPECT_PRED2(Starts, Row(3), "\xB3WARNING: Installation was aborted and is not complete.");
  EXPECT_EQ(Row(20), "");
}

TEST_F(InstallSequence, TheStepsRunInTheOrderOfTheForm) {
  std::vector<std::string> order;
  for (const SequenceRow& row : kInstallSteps) order.push_back(row.step.archive);
  EXPECT_EQ(order, (std::vector<std::string>{"INSTZIP.EXE", "MAINZIP.EXE", "GLZIP.EXE", "CKZIP.EXE",
                                             "FUZIP.EXE", "ARZIP.EXE", "APZIP.EXE", "PRZIP.EXE",
                                             "INZIP.EXE", "PSZIP.EXE"}));
  EXPECT_STREQ(kInstallSteps[0].step.check_file, "INSTALL.EXE");
  // The first two rows, samples and main program, belong to no module question. Row 2 (GLZIP.EXE)
  // is module 0 and row 9 (PSZIP.EXE) is module 7, matching the eight answers in the form's key
  // string.
  for (std::size_t i = 2; i < kInstallSteps.size(); ++i)
    EXPECT_EQ(kInstallSteps[i].module, static_cast<int>(i) - 2);
}

TEST_F(InstallSequence, MessageWindowInBothDisplayKinds) {
  struct Case {
    int video_mode;
    std::uint8_t interior, frame;
  };
  // Video mode 7 is monochrome text and mode 3 is colour text. In an attribute the high digit is
  // the background and the low one the foreground, so 0x4F is bright white on red.
  for (const Case& c : std::vector<Case>{{7, 0x70, 0x07}, {3, 0x4F, 0x42}}) {
    SCOPED_TRACE(c.video_mode);
    // A fresh machine for each mode, because a run ends in ProgramEnd and leaves its screen and
    // abort state behind.
    testing::InstallFixture f;
    f.con.video_mode = c.video_mode;
    f.con.Press(key::kEsc);
    RunInstallForm(f.run);
    EXPECT_THROW(RunInstallSequence(f.run), ProgramEnd);
    // The interior starts at column 5 and is 72 wide, ending at column 76. Columns 4 and 77 are
    // therefore frame, checked here at two opposite corners.
    EXPECT_EQ(f.m.screen.At(5, 20).attr, c.interior);
    EXPECT_EQ(f.m.screen.At(4, 19).attr, c.frame);
    EXPECT_EQ(f.m.screen.At(77, 24).attr, c.frame);
  }
}

}  // namespace
}  // namespace orv::install
