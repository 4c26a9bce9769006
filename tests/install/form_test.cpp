/*
 * Runs the installer's form on scripted keys and checks the stored answers, the screen and the
 * order in which fields are visited. CurrentField is 1 for the target drive, 2 for the hard-disk
 * question, 3 for the directory, 4 for the offer to create it, 5 for the source drive, 6 to 13 for
 * the modules and 14 when the form is complete. Field 4 comes up only when a hard disk lacks the
 * directory, so a script needs either that folder made beforehand or a key for the question.
 * One-character answers need no Enter, but the directory does.
 */
#include "install/form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "install_test_support.h"

namespace orv::install {
namespace {

constexpr char kBlock = static_cast<char>(219);

// The console holds one hook at a time. A test that sets its own instead of calling TraceFields
// has to record the fields itself if it wants them.
class InstallForm : public testing::InstallFixture, public ::testing::Test {
 protected:
  // Text in the MainWindow's interior at (x, y), len characters.
  std::string Inside(int x, int y, int len) const { return At(x + 1, y + 1, len); }
  void Keys(const std::string& typed) { con.Type(typed); }
  void Key(KeyCode k) { con.Press(k); }
  // Records the field being edited each time a key is read.
  void TraceFields() {
    con.before_take = [this] { fields.push_back(run.CurrentField); };
  }
  // Enter takes the value a field offers, so n Enters accept n fields in a row.
  void Accept(int n) { Keys(std::string(static_cast<std::size_t>(n), '\n')); }
  std::vector<int> fields;
};

TEST_F(InstallForm, AcceptingEveryDefaultAsksToCreateTheDirectoryFirst) {
  std::vector<std::string> directory_field, question_row;
  con.before_take = [this, &directory_field, &question_row] {
    fields.push_back(run.CurrentField);
    // Caught while the field is open. The first visit shows the default and the second the stored
    // form with its closing backslash, each filled up to 18 positions with blocks.
    if (run.CurrentField == 3) directory_field.push_back(Inside(58, 5, 18));
    if (run.CurrentField == 4) question_row.push_back(Inside(11, 6, 48));
  };
  Accept(3);  // target C, hard disk Y, directory \ORV
  Accept(1);  // C:\ORV is missing: the question's default N goes back to the directory
  Accept(1);  // the directory again
  Keys("Y");  // create it
  Accept(9);  // source A, no modules
  RunInstallForm(run);

  EXPECT_FALSE(run.Aborted);
  EXPECT_EQ(run.CurrentField, 14);
  EXPECT_EQ(run.TargetDrive, 'C');
  EXPECT_TRUE(run.TargetIsHardDisk);
  EXPECT_EQ(run.TargetDirectory, "\\ORV\\");
  EXPECT_EQ(run.SourceDrive, 'A');
  EXPECT_EQ(std::string(run.ModuleAnswer.begin(), run.ModuleAnswer.end()), "NNNNNNNN");
  EXPECT_TRUE(std::filesystem::is_directory(drives.Drive('C') / "ORV"));
  EXPECT_EQ(dos.CurrentDir(), "C:\\ORV");  // the test made it current
  EXPECT_EQ(fields, (std::vector<int>{1, 2, 3, 4, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  ASSERT_EQ(directory_field.size(), 2u);
  EXPECT_EQ(directory_field[0], "\\ORV" + std::string(14, kBlock));
  EXPECT_EQ(directory_field[1], "\\ORV\\" + std::string(13, kBlock));  // the stored value
  ASSERT_EQ(question_row.size(), 2u);
  EXPECT_EQ(question_row[0], "DIRECTORY NOT FOUND. CREATE NEW DIRECTORY(Y/N):N");
  EXPECT_EQ(Inside(11, 6, 48), std::string(48, ' '));
  EXPECT_EQ(BeepCount(), 2);  // one for each question
  // Reads two columns beyond the 18 of the field, to see that they stay blank.
  EXPECT_EQ(Inside(58, 5, 20), "\\ORV\\" + std::string(13, '_') + "  ");
}

// The last case fills all 18 positions, and the two added backslashes make the stored value 20
// long. The screen must show it whole, beyond the width of the field.
TEST_F(InstallForm, DirectoryGetsTheMissingBackslashesAndKeepsItsCase) {
  struct Case {
    std::string typed, stored;
  };
  const std::vector<Case> cases = {
      {"Acct", "\\Acct\\"},
      {"\\ACCT", "\\ACCT\\"},
      {"ACCT\\", "\\ACCT\\"},
      {"\\A\\B\\", "\\A\\B\\"},
      {"ABCDEFGHIJKLMNOPQR", "\\ABCDEFGHIJKLMNOPQR\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing::InstallFixture f;
    // The directory exists, so there is no question.
    std::string host = c.stored.substr(1);
    std::replace(host.begin(), host.end(), '\\', '/');
    // The leading backslash was cut off above because joining an absolute path would discard the
    // drive's folder.
    std::filesystem::create_directories(f.drives.Drive('C') / host);
    // Two Enters take drive C and the hard disk, and the last nine answer the source drive and the
    // eight modules.
    f.con.Type("\n\n" + c.typed + "\n" + std::string(9, '\n'));
    RunInstallForm(f.run);
    EXPECT_FALSE(f.run.Aborted);
    EXPECT_EQ(f.run.TargetDirectory, c.stored);
    EXPECT_EQ(f.At(59, 6, static_cast<int>(c.stored.size())), c.stored);
    EXPECT_EQ(f.BeepCount(), 0);
  }
}

// A single blank is a way to type an empty directory, since leading blanks are removed. A lone
// backslash is stored as it is, and neither leads to a question.
TEST_F(InstallForm, NotAHardDiskAcceptsTheRootWithoutLookingForIt) {
  struct Case {
    std::string typed, stored;
  };
  for (const Case& c : std::vector<Case>{{" ", ""}, {"\\", "\\"}}) {
    SCOPED_TRACE(c.stored);
    testing::InstallFixture f;
    f.con.Type("\nN" + c.typed + "\n" + std::string(9, '\n'));
    RunInstallForm(f.run);
    EXPECT_FALSE(f.run.Aborted);
    EXPECT_FALSE(f.run.TargetIsHardDisk);
    EXPECT_EQ(f.run.TargetDirectory, c.stored);
    EXPECT_EQ(f.BeepCount(), 0);
  }
}

TEST_F(InstallForm, RootDirectoryOfAHardDiskIsRefused) {
  std::filesystem::create_directories(drives.Drive('C') / "ORV");
  std::vector<std::string> line25;
  con.before_take = [this, &line25] {
    fields.push_back(run.CurrentField);
    line25.push_back(Row(25));
  };
  // The backslash and the Enter are two key reads in field 3, and so are the blank and its Enter.
  // With the Enter that accepts \ORV this gives the five threes expected below.
  Keys("\n\n\\\n");  // the root
  Keys(" \n");       // nothing
  Accept(1);         // the directory field offers \ORV again
  Accept(9);
  RunInstallForm(run);
  EXPECT_FALSE(run.Aborted);
  EXPECT_EQ(run.TargetDirectory, "\\ORV\\");
  EXPECT_EQ(BeepCount(), 2);
  ASSERT_GE(line25.size(), 7u);
  // The fifth key read is the first one after the refusal, so the message must be on the screen by
  // then.
  EXPECT_EQ(line25[4], "YOU CAN NOT INSTALL TO ROOT DIRECTORY ON HARD DISK");
  EXPECT_EQ(Row(25), "");  // cleared by the next directory entry
  EXPECT_EQ(std::vector<int>(fields.begin(), fields.begin() + 8),
            (std::vector<int>{1, 2, 3, 3, 3, 3, 3, 5}));
}

// The folder exists, so the single beep counted at the end can only come from choosing the target
// drive as the source.
TEST_F(InstallForm, SourceDriveMustDifferFromTheTargetAndBeAToH) {
  std::filesystem::create_directories(drives.Drive('C') / "ORV");
  Keys("\n\n\n");
  Keys("C");  // the target drive: beep, asked again
  Keys("Z");  // outside A to H: asked again without a sound
  Keys("b");
  Accept(8);
  RunInstallForm(run);
  EXPECT_FALSE(run.Aborted);
  EXPECT_EQ(run.SourceDrive, 'B');
  EXPECT_EQ(BeepCount(), 1);
}

TEST_F(InstallForm, InvalidAnswersAreNeverStored) {
  std::filesystem::create_directories(drives.Drive('E') / "ORV");
  Keys("x");         // not a target drive letter
  Keys("e");         // E
  Keys("q");         // not Y or N
  // The last q meets the third module and is not taken, so the Y that follows answers that same
  // module. Five Enters then leave the rest at N.
  Keys("y\n\nyNq");  // hard disk, directory, source; General Ledger Y, Reconciliation N, q again
  Keys("Y");
  Accept(5);
  RunInstallForm(run);
  EXPECT_FALSE(run.Aborted);
  EXPECT_EQ(run.TargetDrive, 'E');
  // This cell lies inside the hard-disk prompt, which names the chosen drive and must follow the
  // change from C to E.
  EXPECT_EQ(Inside(38, 4, 1), "E");
  EXPECT_TRUE(run.TargetIsHardDisk);
  EXPECT_EQ(std::string(run.ModuleAnswer.begin(), run.ModuleAnswer.end()), "YNYNNNNN");
}

// The directory keeps its default without a closing backslash, because the slashes are added only
// when the field is accepted.
TEST_F(InstallForm, EscEndsTheFormAtOnceKeepingWhatWasStored) {
  Keys("DN");
  Key(key::kEsc);
  RunInstallForm(run);
  EXPECT_TRUE(run.Aborted);
  EXPECT_EQ(run.CurrentField, 3);
  EXPECT_EQ(run.TargetDrive, 'D');
  EXPECT_FALSE(run.TargetIsHardDisk);
  EXPECT_EQ(run.TargetDirectory, "\\ORV");
}

// There is no earlier field, so going back must not take CurrentField below 1.
TEST_F(InstallForm, UpArrowInTheTargetDriveFieldStaysOnIt) {
  TraceFields();
  Key(key::kUp);
  Key(key::kUp);
  Key(key::kEsc);
  RunInstallForm(run);
  EXPECT_TRUE(run.Aborted);
  EXPECT_EQ(run.CurrentField, 1);
  EXPECT_EQ(fields, (std::vector<int>{1, 1, 1}));
}

// Field 4 is a question that was never asked here, so Shift+Tab goes from 5 straight to 3.
TEST_F(InstallForm, GoingBackFromTheSourceDriveSkipsTheDirectoryCheck) {
  std::filesystem::create_directories(drives.Drive('C') / "ORV");
  TraceFields();
  Accept(3);
  Key(key::kShiftTab);  // source drive back to the directory
  Accept(1);
  Accept(9);
  RunInstallForm(run);
  EXPECT_FALSE(run.Aborted);
  EXPECT_EQ(fields, (std::vector<int>{1, 2, 3, 5, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

// The N given first is not offered on the second visit; the field shows Y again, and Enter then
// stores a hard disk.
TEST_F(InstallForm, TheHardDiskFieldOffersItsDefaultAgain) {
  std::filesystem::create_directories(drives.Drive('C') / "ORV");
  std::vector<std::string> hard_disk;
  con.before_take = [this, &hard_disk] {
    if (run.CurrentField == 2) hard_disk.push_back(Inside(58, 4, 1));
  };
  Keys("\nN");
  Key(key::kUp);  // from the directory back to the hard-disk field
  Accept(12);
  RunInstallForm(run);
  EXPECT_FALSE(run.Aborted);
  EXPECT_TRUE(run.TargetIsHardDisk);
  ASSERT_EQ(hard_disk.size(), 2u);
  EXPECT_EQ(hard_disk[0], "Y");
  EXPECT_EQ(hard_disk[1], "Y");
}

// Just the last level of a path is created. The failure repeats the question instead of aborting,
// so Y and N are both read in field 4.
TEST_F(InstallForm, ADirectoryThatCannotBeMadeIsAskedForAgain) {
  TraceFields();
  Keys("\n\n\\NO\\SUCH\n");  // C:\NO does not exist, so C:\NO\SUCH cannot be made
  Keys("Y");                 // create: fails, the question comes again
  Keys("N");                 // back to the directory
  Key(key::kEsc);
  RunInstallForm(run);
  EXPECT_TRUE(run.Aborted);
  std::vector<int> expected = {1, 2};
  expected.insert(expected.end(), 9, 3);  // one for each key of the directory
  expected.insert(expected.end(), {4, 4, 3});
  EXPECT_EQ(fields, expected);
  EXPECT_FALSE(std::filesystem::exists(drives.Drive('C') / "NO"));
}

// Esc as the first key leaves the form as it was first drawn. The hard-disk and directory fields
// then show underscores, because their defaults appear only when they are reached.
TEST_F(InstallForm, FormLayout) {
  Key(key::kEsc);
  RunInstallForm(run);
  EXPECT_EQ(Inside(1, 3, 58), "       Enter disk drive to install software on (C,D,...):C");
  EXPECT_EQ(Inside(1, 4, 58), "                            Is Drive C: a hard disk(Y/N):_");
  EXPECT_EQ(Inside(1, 5, 75),
            "   Enter directory name to install software on (if any ):" + std::string(18, '_'));
  EXPECT_EQ(Inside(1, 7, 58), "Enter disk drive where the original ORV software disk is:A");
  EXPECT_EQ(Inside(1, 8, 31), "Select modules to be installed:");
  const std::vector<std::string> prompts = {
      "General Ledger (Y/N):",      "Account Reconciliation (Y/N):", "Financial Utilities (Y/N):",
      "Accounts Receivable (Y/N):", "Accounts Payable (Y/N):",       "Payroll (Y/N):",
      "Inventory (Y/N):",           "POS/Invoicing (Y/N):"};
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    const int row = 8 + static_cast<int>(i);
    const int len = static_cast<int>(prompts[i].size());
    // The prompts are right-aligned: each ends in column 63 whatever its length, and the answer
    // stands in column 64.
    EXPECT_EQ(Inside(64 - len, row, len + 1), prompts[i] + "N");
  }
}

TEST_F(InstallForm, MainWindowInBothDisplayKinds) {
  struct Case {
    int video_mode;
    std::uint8_t interior, frame, title;
  };
  for (const Case& c : std::vector<Case>{{7, 0x07, 0x07, 0x0F}, {3, 0x1A, 0x1F, 0x1E}}) {
    SCOPED_TRACE(c.video_mode);
    testing::InstallFixture f;
    // The mode must be set before the form runs, as the form picks its attributes from it.
    f.con.video_mode = c.video_mode;
    f.con.Press(key::kEsc);
    RunInstallForm(f.run);
    EXPECT_EQ(f.m.screen.At(2, 2).attr, c.interior);
    EXPECT_EQ(f.m.screen.At(1, 1).attr, c.frame);
    EXPECT_EQ(f.m.screen.At(80, 17).attr, c.frame);
    const std::string title = " Orvanta Version 1.0  Install Program ";
    const std::size_t at = f.m.screen.RowText(1).find(title);
    ASSERT_NE(at, std::string::npos);
    // The title starts with a blank and the position counts from 0, so adding 2 gives the screen
    // column of its first letter.
    EXPECT_EQ(f.m.screen.At(static_cast<int>(at) + 2, 1).attr, c.title);
    // Below the window the screen is cleared in light grey on black.
    EXPECT_EQ(f.m.screen.At(1, 18).attr, 0x07);
    // The form is also expected to leave DOS write verification switched on.
    EXPECT_TRUE(f.dos.write_verify);
  }
}

}  // namespace
}  // namespace orv::install
