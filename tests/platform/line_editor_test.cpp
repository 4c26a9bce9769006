/*
 * Runs the line editor and the yes/no prompt from key press to screen. A test queues key codes on
 * a TestConsole, calls the routine on a Machine, then checks the returned value and the screen
 * cells. The keys, including one that ends the input, are queued before the call, because nothing
 * else feeds the console while it runs. Table cases each get a new EditorMachine, so no keys or
 * text carry over.
 */
#include "platform/input/line_editor.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/test_console.h"
#include "support/test_run.h"

namespace orv {
namespace {

// Declaration order matters here: members are built from top to bottom, so the directory exists
// before the Dos that takes its path, and the Machine, which takes the console and the Dos, comes
// last.
struct EditorMachine {
  testing::ScratchDir dir;
  TestConsole con;
  Dos dos{DriveMap{}, dir.path()};
  Machine m{con, dos};
};

TEST(LineEditor, EditingKeysAndTrimming) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    std::string want;
    bool escaped;
  };
  auto k = [](char c) { return key::ForChar(static_cast<std::uint8_t>(c)); };
  // In "left del", two Lefts after A X B put the cursor on X, Del removes it, and End moves behind
  // B so that C gives ABC. A ninth character is dropped, and Esc returns empty text although A was
  // typed.
  const Case cases[] = {
      {"plain", {k('A'), k('C'), k('M'), k('E'), key::kEnter}, "ACME", false},
      {"blanks removed", {k(' '), k('A'), k('B'), k(' '), key::kEnter}, "AB", false},
      {"at most eight", {k('1'), k('2'), k('3'), k('4'), k('5'), k('6'), k('7'), k('8'), k('9'), key::kEnter},
       "12345678", false},
      {"backspace", {k('A'), k('B'), key::kBackspace, k('C'), key::kEnter}, "AC", false},
      {"home insert", {k('B'), k('C'), key::kHome, k('A'), key::kEnter}, "ABC", false},
      {"left del", {k('A'), k('X'), k('B'), key::kLeft, key::kLeft, key::kDel, key::kEnd, k('C'), key::kEnter},
       "ABC", false},
      {"overwrite", {k('A'), k('B'), k('C'), key::kHome, key::kIns, k('X'), key::kEnter}, "XBC", false},
      {"right at end", {k('A'), key::kRight, key::kRight, k('B'), key::kEnter}, "AB", false},
      {"esc", {k('A'), key::kEsc}, "", true},
      {"f10 is no key by default", {k('A'), key::kF10, key::kEnter}, "A", false},
  };
  for (const Case& c : cases) {
    EditorMachine em;
    for (KeyCode kc : c.keys) em.con.Press(kc);
    LineEditResult r = EditLine(em.m, "Enter Filename to Convert:", 8, 1, 14, 14, 8, "");
    EXPECT_EQ(r.text, c.want) << c.name;
    EXPECT_EQ(r.escaped, c.escaped) << c.name;
  }
}

TEST(LineEditor, FieldPlacementAttributesAndCursorRestored) {
  EditorMachine em;
  em.m.screen.GotoXY(1, 7);
  em.con.Type("ACME\n");
  EditLine(em.m, "Enter Filename to Convert:", 8, 1, 14, 14, 8, "");
  const Screen& s = em.m.screen;
  EXPECT_EQ(s.RowText(8).substr(0, 30), "Enter Filename to Convert:ACME");
  // At() takes the column first. The prompt is 26 characters long, so the field covers columns 27
  // to 34.
  EXPECT_EQ(s.At(1, 8).attr, 14);
  EXPECT_EQ(s.At(27, 8).attr, 14);
  EXPECT_EQ(s.At(34, 8).attr, 14);  // the field is 8 wide
  EXPECT_EQ(s.WhereY(), 7);
}

TEST(YesNoPrompt, AnswersAndDefaults) {
  struct Case {
    KeyCode key;
    char def;
    bool want;
  };
  // Enter, Esc and F10 all take the default, so Esc on a 'Y' prompt answers yes. Letters count in
  // either case.
  const Case cases[] = {
      {key::ForChar('y'), 'N', true}, {key::ForChar('N'), 'Y', false}, {key::kEnter, 'Y', true},
      {key::kEsc, 'Y', true},         {key::kF10, 'N', false},         {key::kEsc, 'N', false},
  };
  for (const Case& c : cases) {
    EditorMachine em;
    em.con.Press(key::ForChar('x'));  // other keys are ignored
    em.con.Press(c.key);
    EXPECT_EQ(AskYesNoPrompt(em.m, "Convert Vendor number to Alphabetic number", 12, 17, 15, c.def), c.want);
    std::string row = em.m.screen.RowText(12);
    // Column 17 is offset 16; 42 characters of question and 4 of "[Y]:" make 46.
    EXPECT_EQ(row.substr(16, 46), std::string("Convert Vendor number to Alphabetic number[") + c.def + "]:");
  }
}

}  // namespace
}  // namespace orv
