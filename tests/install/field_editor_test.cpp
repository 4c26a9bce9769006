/*
 * Feeds scripted keys to the installer's one-line field editor and compares the value, the flags,
 * the beeps and the screen cells it leaves. A test queues its keys on the fake console, the editor
 * reads them, and the outcome lands in the shared run state: the text, whether the user aborted
 * and whether to go back a field. The first key decides the mode, since a character replaces the
 * old value and Right arrow edits it in place. The last tests check the console helpers for
 * beeping, reading keys and waiting.
 */
#include "install/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/console.h"
#include "install_test_support.h"

namespace orv::install {
namespace {

using testing::InstallFixture;

// Fills the unused positions while a field is open for typing; a closed field shows underscores
// there instead.
constexpr char kBlock = static_cast<char>(219);
// Takes the place of the block during in-place editing, so the snapshots can tell the two modes
// apart.
constexpr char kShade = static_cast<char>(178);

std::string Blocks(int n) { return std::string(static_cast<std::size_t>(n), kBlock); }

class FieldEditor : public InstallFixture, public ::testing::Test {
 protected:
  // Edits a value at (10,5) of the full-screen window with the scripted keys.
  void Edit(const std::string& value, int width, const std::vector<KeyCode>& keys) {
    // The keys are queued before the call because EditField does not return until one of them ends
    // the field.
    for (KeyCode k : keys) con.Press(k);
    run.FieldText = value;
    EditField(run, 10, 5, width);
  }
};

// The cast keeps a character above 127 from turning negative where char is signed.
KeyCode K(char c) { return key::ForChar(static_cast<std::uint8_t>(c)); }

// With a width of 1 the first character ends the field without Enter. The second column read below
// must still be blank, so nothing is drawn past the field.
TEST_F(FieldEditor, OneCharacterFieldEndsWithItsFirstCharacterUpperCased) {
  Edit("A", 1, {K('c')});
  EXPECT_EQ(run.FieldText, "C");
  EXPECT_FALSE(run.Aborted);
  EXPECT_FALSE(run.GoBack);
  EXPECT_EQ(At(10, 5, 2), "C ");
  EXPECT_EQ(con.KeysLeft(), 0u);
}

TEST_F(FieldEditor, EnterAloneKeepsTheOldValue) {
  Edit("A", 1, {key::kEnter});
  EXPECT_EQ(run.FieldText, "A");
  EXPECT_FALSE(Beeped());
}

// Typing X first drops the old value and leaves X with 17 underscores. After Right arrow the same
// X overtypes only the backslash and gives XORV with 14 underscores.
TEST_F(FieldEditor, TypingReplacesTheWholeValueAndRightArrowFirstEditsInPlace) {
  Edit("\\ORV", 18, {K('X'), key::kEnter});
  EXPECT_EQ(run.FieldText, "X");
  EXPECT_EQ(At(10, 5, 18), "X" + std::string(17, '_'));

  Edit("\\ORV", 18, {key::kRight, K('X'), key::kEnter});
  EXPECT_EQ(run.FieldText, "XORV");
  EXPECT_EQ(At(10, 5, 18), "XORV" + std::string(14, '_'));
}

TEST_F(FieldEditor, BackspaceTakesBackTypedCharactersThenGoesBack) {
  // The field as it looks before each key is read.
  std::vector<std::string> seen;
  con.before_take = [&] { seen.push_back(At(10, 5, 18)); };
  Edit("\\ORV", 18, {K('A'), K('B'), key::kBackspace, key::kBackspace, key::kBackspace});
  // Stops the test on a wrong count, since the lines below index the snapshots. Snapshot n shows
  // the field after n keys.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], "\\ORV" + Blocks(14));
  EXPECT_EQ(seen[1], "A" + Blocks(17));
  EXPECT_EQ(seen[2], "AB" + Blocks(16));
  EXPECT_EQ(seen[3], "A" + Blocks(17));      // the second character taken back
  EXPECT_EQ(seen[4], "\\ORV" + Blocks(14));  // the first too: the old value again
  EXPECT_TRUE(run.GoBack);                   // the third goes back to the previous field
  EXPECT_EQ(run.FieldText, "\\ORV");
  EXPECT_EQ(At(10, 5, 18), "\\ORV" + std::string(14, '_'));
  EXPECT_FALSE(Beeped());
}

// No typed text left means the old value stands; Enter must not store an empty one.
TEST_F(FieldEditor, TakingBackEveryTypedCharacterKeepsTheOldValue) {
  Edit("\\ORV", 18, {K('A'), K('B'), key::kBackspace, key::kBackspace, key::kEnter});
  EXPECT_FALSE(run.GoBack);
  EXPECT_EQ(run.FieldText, "\\ORV");
}

// The width is 2 but OLD has three characters, so these cases also show that a value longer than
// its field comes back whole when nothing is typed.
TEST_F(FieldEditor, FullFieldAndMeaninglessKeysBeep) {
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    std::string result;
    int beeps;
  };
  const std::vector<Case> cases = {
      {"a character into a full field", {K('A'), K('B'), K('C'), key::kEnter}, "AB", 1},
      {"Down arrow", {key::kDown, key::kEnter}, "OLD", 1},
      {"F1", {key::kF1, key::kEnter}, "OLD", 1},
      {"Right arrow after typing", {K('Q'), key::kRight, key::kEnter}, "Q", 1},
      {"Enter", {key::kEnter}, "OLD", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The console is shared by the cases, so old tones would be added to this case's beeps.
    con.tones.clear();
    Edit("OLD", 2, c.keys);
    EXPECT_EQ(run.FieldText, c.result);
    EXPECT_EQ(BeepCount(), c.beeps);
  }
}

TEST_F(FieldEditor, LeadingBlanksAreRemovedTrailingBlanksStay) {
  Edit("X", 10, {K(' '), K(' '), K('A'), K(' '), key::kEnter});
  EXPECT_EQ(run.FieldText, "A ");
}

// These keys go back only because nothing has been typed yet. The value must survive even in the
// one-character field, whose screen cell no longer shows it.
TEST_F(FieldEditor, GoBackKeys) {
  struct Case {
    const char* what;
    KeyCode key;
  };
  for (const Case& c : std::vector<Case>{{"Up arrow", key::kUp},
                                         {"Shift+Tab", key::kShiftTab},
                                         {"Ctrl+Left", key::kCtrlLeft},
                                         {"Backspace", key::kBackspace}}) {
    SCOPED_TRACE(c.what);
    Edit("\\ORV", 18, {c.key});
    EXPECT_TRUE(run.GoBack);
    EXPECT_EQ(run.FieldText, "\\ORV");
    EXPECT_EQ(At(10, 5, 18), "\\ORV" + std::string(14, '_'));
    // A one-character field shows only its underscore.
    Edit("C", 1, {c.key});
    EXPECT_TRUE(run.GoBack);
    EXPECT_EQ(run.FieldText, "C");
    EXPECT_EQ(At(10, 5, 1), "_");
  }
  EXPECT_FALSE(Beeped());
}

TEST_F(FieldEditor, EscAbortsAndKeepsTheValue) {
  Edit("\\ORV", 18, {K('Z'), key::kEsc});
  EXPECT_TRUE(run.Aborted);
  EXPECT_EQ(run.FieldText, "\\ORV");
  // In place, Z has already turned the text into ZORV when Esc comes, so the edit has to work on a
  // copy that can be dropped.
  Edit("\\ORV", 18, {key::kRight, K('Z'), key::kEsc});
  EXPECT_TRUE(run.Aborted);
  EXPECT_EQ(run.FieldText, "\\ORV");
}

TEST_F(FieldEditor, TabAcceptsTheField) {
  Edit("OLD", 5, {K('N'), key::kTab});
  EXPECT_EQ(run.FieldText, "N");
  EXPECT_FALSE(run.GoBack);
}

TEST_F(FieldEditor, InPlaceEditing) {
  struct Case {
    const char* what;
    std::string value;
    int width;
    std::vector<KeyCode> keys;  // after the Right arrow that starts the in-place mode
    std::string result;
    int beeps;
  };
  // The cursor starts on the first character, and the Right arrow that opens the mode does not
  // move it. So two more Rights in \ORV put it on R, and Backspace removes the O before it. With
  // room left, End goes just past the text and typing appends; in a full field it stops on the
  // last character, so X and then Y both land on D and ABCD becomes ABCY.
  const std::vector<Case> cases = {
      {"overtype at the start", "\\ORV", 6, {K('X'), K('Y')}, "XYRV", 0},
      {"End then type appends", "\\ORV", 6, {key::kEnd, K('2')}, "\\ORV2", 0},
      {"Del removes at the cursor", "\\ORV", 6, {key::kDel}, "ORV", 0},
      {"Ins opens a blank at the cursor", "\\ORV", 6, {key::kRight, key::kIns}, "\\ ORV", 0},
      {"Backspace removes before the cursor",
       "\\ORV",
       6,
       {key::kRight, key::kRight, key::kBackspace},
       "\\RV",
       0},
      {"Left at the start beeps", "\\ORV", 6, {key::kLeft}, "\\ORV", 1},
      {"Right stops just after the text",
       "AB",
       6,
       {key::kRight, key::kRight, key::kRight, K('C')},
       "ABC",
       1},
      {"Right stops at the last position of a full field",
       "ABCD",
       4,
       {key::kEnd, key::kRight},
       "ABCD",
       1},
      {"Home goes back to the start", "AB", 6, {key::kEnd, key::kHome, K('Z')}, "ZB", 0},
      {"Ins in a full field drops the last character",
       "ABCD",
       4,
       {key::kRight, key::kIns},
       "A BC",
       0},
      {"typing at the last position overwrites it",
       "ABCD",
       4,
       {key::kEnd, K('X'), K('Y')},
       "ABCY",
       0},
      {"a key without meaning beeps", "AB", 6, {key::kF1}, "AB", 1},
      {"Del of everything gives an empty value", "AB", 6, {key::kDel, key::kDel}, "", 0},
      {"a leading blank made in place is removed", "AB", 6, {key::kIns}, "AB", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    con.tones.clear();
    // Each case lists just the middle of its script; the opening Right arrow and the closing Enter
    // are added here.
    std::vector<KeyCode> keys = {key::kRight};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back(key::kEnter);
    Edit(c.value, c.width, keys);
    EXPECT_FALSE(run.Aborted);
    EXPECT_FALSE(run.GoBack);
    EXPECT_EQ(run.FieldText, c.result);
    EXPECT_EQ(BeepCount(), c.beeps);
  }
}

// Del has already cut AB down to B when Up arrow is pressed. Up throws that edit away and brings
// back the typing mode with its blocks, without setting GoBack.
TEST_F(FieldEditor, InPlaceShowsDarkShadeAndAGoBackKeyOnlyLeavesIt) {
  std::vector<std::string> seen;
  con.before_take = [&] { seen.push_back(At(10, 5, 4)); };
  // Up leaves the in-place mode with the value unchanged; the field is still open,
  // so typing then replaces the value.
  Edit("AB", 4, {key::kRight, key::kDel, key::kUp, K('Q'), key::kEnter});
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1], std::string("AB") + kShade + kShade);
  EXPECT_EQ(seen[2], std::string("B") + kShade + kShade + kShade);
  EXPECT_EQ(seen[3], "AB" + Blocks(2));
  EXPECT_FALSE(run.GoBack);
  EXPECT_EQ(run.FieldText, "Q");
}

// A tone of 0 Hz ends the sound, so the length of the beep is the time between the two entries.
TEST(InstallConsole, ShortBeepIs800HzFor200Ms) {
  InstallFixture f;
  ShortBeep(f.run);
  ASSERT_EQ(f.con.tones.size(), 2u);
  EXPECT_EQ(f.con.tones[0].hz, 800);
  EXPECT_EQ(f.con.tones[1].hz, 0);
  EXPECT_EQ(f.con.tones[1].at_ms - f.con.tones[0].at_ms, 200);
}

// Up arrow gives 72, which is also the code of the letter H; ExtendedKey is what tells them apart.
TEST(InstallConsole, ReadKeyCodeTellsPlainFromExtendedKeysAndEscAborts) {
  InstallFixture f;
  f.con.Press(K('a'));
  f.con.Press(key::kUp);
  f.con.Press(key::kEsc);
  EXPECT_EQ(ReadKeyCode(f.run), 'a');
  EXPECT_FALSE(f.run.ExtendedKey);
  EXPECT_EQ(ReadKeyCode(f.run), 72);
  EXPECT_TRUE(f.run.ExtendedKey);
  EXPECT_FALSE(f.run.Aborted);
  EXPECT_EQ(ReadKeyCode(f.run), 27);
  EXPECT_TRUE(f.run.Aborted);
}

TEST(InstallConsole, WaitAnyKeyPromptsOnLine25AndClearsItAfterwards) {
  InstallFixture f;
  std::string prompt;
  std::uint8_t attr = 0;
  // Text and attribute must be caught while the key is being awaited, because WaitAnyKey wipes the
  // line before it returns.
  f.con.before_take = [&] {
    prompt = f.At(27, 25, 27);
    attr = f.m.screen.At(27, 25).attr;
  };
  f.con.Press(K('x'), 500);
  WaitAnyKey(f.run);
  EXPECT_EQ(prompt, " PRESS ANY KEY TO CONTINUE ");
  EXPECT_EQ(attr, 0x8F);
  EXPECT_EQ(f.run.KeyCode, 'x');
  EXPECT_EQ(f.At(27, 25, 27), std::string(27, ' '));
  EXPECT_EQ(f.m.screen.At(27, 25).attr, 0x00);
  EXPECT_GE(f.con.Millis(), 500);
}

TEST(InstallConsole, PollEscapeReadsOnlyAWaitingKey) {
  InstallFixture f;
  PollEscape(f.run);
  EXPECT_FALSE(f.run.Aborted);
  // No idle call means that PollEscape returned at once instead of waiting for a key.
  EXPECT_EQ(f.con.idle_calls, 0);
  f.con.Press(key::kEsc);
  PollEscape(f.run);
  EXPECT_TRUE(f.run.Aborted);
}

}  // namespace
}  // namespace orv::install
