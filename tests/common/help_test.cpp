/*
 * Tests the help system from parsing to display. Parser tests feed text straight to ParseHelpFile,
 * others check which topic and which file are chosen, and the rest run the viewer on a simulated
 * screen, keyboard and clock. Those queue key presses first and then make a call that returns once
 * the viewer or box has closed, so a key queued later would come too late. Afterwards they read
 * the recordings: key_screens holds the screen at each key read, and frames also catches boxes
 * that go away without a key.
 */
#include "common/help.h"

#include <gtest/gtest.h>

#include "common/error_report.h"
#include "common/help_file.h"
#include "common/help_viewer.h"
#include "runtime_fixture.h"

namespace orv {
namespace {

using testing::Cols;
using testing::RuntimeRig;

// Mixes CR LF and plain LF line ends, which must parse alike. Topics 3, 5 and 9 are absent, so the
// reference to 9 leads nowhere, and the text after @end must be ignored.
constexpr char kHelpText[] =
    "ORVHELP 1\r\n"
    "@# a test file\r\n"
    "@topic 1 First\r\n"
    "Line one of the first topic.\r\n"
    "See {the second|2} or {a missing one|9}.\r\n"
    "@topic 2 Second\n"
    "Text of the second topic.\n"
    "@@ starts with an at sign, {{braces}.\n"
    "\n"
    "@topic 4 Using help\n"
    "How to use help.\n"
    "@topic 6 Pick lists\n"
    "How to use pick lists.\n"
    "@end\n"
    "anything after the end\n";

std::string Bytes(std::string_view s) { return std::string(s); }

void WriteHelp(const RuntimeRig& r, std::string_view text, const std::string& name = "ORV.HLP") {
  r.dir.Write(name, testing::Bytes(text.begin(), text.end()));
}

// The title in the top line of the viewer's window.
bool ShowsViewer(const Screen& s, std::string_view title) {
  // Opposite corners of the frame: inside it lie columns 9 to 72 and rows 6 to 21, which gives 64
  // columns and 16 lines of text.
  return s.At(8, 5).ch == 0xDA && s.At(73, 22).ch == 0xD9 &&
         s.RowText(5).find(" " + std::string(title) + " ") != std::string::npos;
}
bool ShowsBox(const Screen& s, std::string_view title, std::string_view text) {
  // The blanks around the text make the match exact at both ends, so "topic 99" would not pass for
  // "topic 9".
  return s.RowText(11).find(" " + std::string(title) + " ") != std::string::npos &&
         s.RowText(12).find(" " + std::string(text) + " ") != std::string::npos;
}

TEST(HelpFile, ReadsTopicsTextsAndCrossReferences) {
  HelpFile f;
  ASSERT_EQ(ParseHelpFile(kHelpText, &f), helperr::kNone);
  ASSERT_EQ(f.topics.size(), 4u);
  EXPECT_EQ(f.topics[0].number, 1);
  EXPECT_EQ(f.topics[0].title, "First");
  ASSERT_EQ(f.topics[0].lines.size(), 2u);
  const HelpLine& see = f.topics[0].lines[1];
  EXPECT_EQ(see.text, "See the second or a missing one.");
  ASSERT_EQ(see.links.size(), 2u);
  // Link columns count from 0 in the text without its markup: "See " puts the first at 4, and its
  // 10 characters and " or " put the second at 4 + 10 + 4 = 18. The link to topic 9 is kept
  // although the file has no such topic.
  EXPECT_EQ(see.links[0].col, 4);
  EXPECT_EQ(see.links[0].len, 10);
  EXPECT_EQ(see.links[0].topic, 2);
  EXPECT_EQ(see.links[1].col, 18);
  EXPECT_EQ(see.links[1].len, 13);
  EXPECT_EQ(see.links[1].topic, 9);
  const HelpTopic* second = f.Find(2);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->lines.size(), 2u);  // the blank line at its end is dropped
  EXPECT_EQ(second->lines[1].text, "@ starts with an at sign, {braces}.");
  EXPECT_EQ(f.Find(3), nullptr);
  EXPECT_EQ(f.Find(6)->title, "Pick lists");
}

TEST(HelpFile, LongLinesAreCutToTheViewersWidth) {
  HelpFile f;
  // 60 + 12 = 72 characters, 8 more than fit. The cut at 64 falls inside the link, which must
  // shrink to 64 - 60 = 4 columns or it would reach past the end of the text.
  std::string text = "ORVHELP 1\n@topic 7\n" + std::string(60, 'x') + "{linked words|1}\n@end\n";
  ASSERT_EQ(ParseHelpFile(text, &f), helperr::kNone);
  EXPECT_EQ(f.topics[0].title, "");
  const HelpLine& l = f.topics[0].lines[0];
  EXPECT_EQ(l.text.size(), 64u);
  ASSERT_EQ(l.links.size(), 1u);
  EXPECT_EQ(l.links[0].col, 60);
  EXPECT_EQ(l.links[0].len, 4);
}

// Two failures are kept apart, because ShowHelp words its error box differently for them: the text
// stops too early (kUnexpectedEnd), or what is there breaks the format (kNotHelpFile).
TEST(HelpFile, MalformedFilesAreRecognised) {
  struct Case {
    const char* what;
    std::string text;
    int result;
  };
  // The last case shows what is tolerated: a blank line before the first topic, no topics at all,
  // and no line end after @end.
  const Case cases[] = {
      {"empty", "", helperr::kUnexpectedEnd},
      {"signature cut short", "ORVHE", helperr::kUnexpectedEnd},
      {"no end line", "ORVHELP 1\n@topic 1 A\ntext\n", helperr::kUnexpectedEnd},
      {"other signature", "ORVHELP 2\n@topic 1 A\n@end\n", helperr::kNotHelpFile},
      {"binary", Bytes("\x01\x02\x03\x04\n"), helperr::kNotHelpFile},
      {"text before a topic", "ORVHELP 1\nhello\n@topic 1 A\n@end\n", helperr::kNotHelpFile},
      {"duplicate topic", "ORVHELP 1\n@topic 1 A\n@topic 1 B\n@end\n", helperr::kNotHelpFile},
      {"topic 0", "ORVHELP 1\n@topic 0 A\n@end\n", helperr::kNotHelpFile},
      {"topic too large", "ORVHELP 1\n@topic 65536 A\n@end\n", helperr::kNotHelpFile},
      {"topic not a number", "ORVHELP 1\n@topic one A\n@end\n", helperr::kNotHelpFile},
      {"unknown directive", "ORVHELP 1\n@topic 1 A\n@index\n@end\n", helperr::kNotHelpFile},
      {"open reference", "ORVHELP 1\n@topic 1 A\nsee {this|2\n@end\n", helperr::kNotHelpFile},
      {"reference without number", "ORVHELP 1\n@topic 1 A\nsee {this}\n@end\n",
       helperr::kNotHelpFile},
      {"reference to topic 0", "ORVHELP 1\n@topic 1 A\nsee {this|0}\n@end\n",
       helperr::kNotHelpFile},
      {"valid, no topics", "ORVHELP 1\n\n@end", helperr::kNone},
  };
  for (const Case& c : cases) {
    HelpFile f;
    EXPECT_EQ(ParseHelpFile(c.text, &f), c.result) << c.what;
  }
}

TEST(ShowHelp, TopicByUnit) {
  struct Case {
    std::uint8_t unit;
    std::uint16_t topic, shown;
  };
  // The viewer and the pick list have topics of their own, 4 and 6, which override the number
  // passed in. For the other two units 0 becomes topic 1, and 7 and 2 pass through unchanged.
  const Case cases[] = {{help_unit::kHelpViewer, 9, 4},  {help_unit::kPickList, 9, 6},
                        {help_unit::kLineEditor, 0, 1},  {help_unit::kEntryScreen, 0, 1},
                        {help_unit::kEntryScreen, 7, 7}, {help_unit::kLineEditor, 2, 2}};
  for (const Case& c : cases) EXPECT_EQ(HelpTopicFor(c.unit, c.topic), c.shown);
}

TEST(ShowHelp, ShowsTheTopicInTheViewerWindowAndPutsTheScreenBack) {
  RuntimeRig r;
  WriteHelp(r, kHelpText);
  // Row 10 lies under the window, so this text shows both that the window blanks its inside and
  // that closing it restores what it covered.
  r.m.screen.FastWrite(std::string(80, '#'), 10, 1, 0x07);
  const Screen before = r.m.screen;
  r.con.Press(key::kEsc, 1'000);
  ShowHelp(r.rt, help_unit::kLineEditor, 0);
  ASSERT_EQ(r.con.key_screens.size(), 1u);
  const Screen& s = r.con.key_screens[0];
  ASSERT_TRUE(ShowsViewer(s, "First"));
  // The title and its blanks take 7 of the 64 inner columns; the other 57 are split 28 and 29, the
  // odd one on the right.
  EXPECT_EQ(Cols(s, 5, 8, 66),
            "\xDA" + std::string(28, '\xC4') + " First " + std::string(29, '\xC4') + "\xBF");
  EXPECT_EQ(Cols(s, 6, 9, 64), "Line one of the first topic." + std::string(36, ' '));
  EXPECT_EQ(Cols(s, 7, 9, 32), "See the second or a missing one.");
  EXPECT_EQ(Cols(s, 10, 9, 64), std::string(64, ' '));  // inside the window: text rows are cleared
  EXPECT_EQ(s.At(8, 5).attr, 0x1E);                     // frame
  EXPECT_EQ(s.At(9, 6).attr, 0x1F);                     // text
  EXPECT_EQ(s.At(40, 5).attr, 0x1E);                    // title
  // Text starts at screen column 9, so the links at text columns 4 and 18 appear at 13 and 27.
  EXPECT_EQ(s.At(13, 7).attr, 0x0E);                    // the selected cross-reference
  EXPECT_EQ(s.At(27, 7).attr, 0x19);                    // another cross-reference
  EXPECT_NE(s.RowText(22).find("Esc Close"), std::string::npos);
  EXPECT_EQ(s.At(20, 22).attr, 0x1A);
  // Everything comes back but the key reader's clock line on row 24.
  for (int row : {1, 5, 6, 7, 10, 21, 22, 23, 25})
    EXPECT_EQ(r.m.screen.RowText(row), before.RowText(row)) << row;
  EXPECT_EQ(Cols(r.m.screen, 24, 58, 12), "  06-15-88  ");
  EXPECT_EQ(r.rt.memory_used_bytes, 0);  // the viewer is freed
}

TEST(ShowHelp, UnitsWithTopicsOfTheirOwn) {
  for (auto [unit, title] : {std::pair{help_unit::kHelpViewer, "Using help"},
                             std::pair{help_unit::kPickList, "Pick lists"}}) {
    RuntimeRig r;
    WriteHelp(r, kHelpText);
    r.con.Press(key::kEsc, 1'000);
    ShowHelp(r.rt, unit, 1);
    ASSERT_EQ(r.con.key_screens.size(), 1u);
    EXPECT_TRUE(ShowsViewer(r.con.key_screens[0], title)) << title;
  }
}

TEST(ShowHelp, AMissingTopicGivesTheHelpBoxAndClosesTheFile) {
  RuntimeRig r;
  WriteHelp(r, kHelpText);
  // No key is queued, so the box has to go away by itself for this call to return.
  ShowHelp(r.rt, help_unit::kEntryScreen, 9);
  EXPECT_EQ(
      r.con.Appearances([](const Screen& s) { return ShowsBox(s, "HELP", "No help for topic 9"); }),
      1);
  EXPECT_EQ(r.con.Appearances([](const Screen& s) { return ShowsViewer(s, "First"); }), 0);
  EXPECT_EQ(r.rt.memory_used_bytes, 0);
}

TEST(ShowHelp, ProblemsWithTheFileEndInTheHelpErrorBox) {
  struct Case {
    const char* what;
    std::function<void(RuntimeRig&)> setup;
    const char* text;
  };
  // The last two cases fix the name in the box: HelpDir is put before it, and a HelpFileName found
  // nowhere gives way to the fallback ORV.HLP.
  const Case cases[] = {
      {"no file", [](RuntimeRig&) {}, "Help file missing, file:ORV.HLP"},
      {"a directory", [](RuntimeRig& r) { std::filesystem::create_directory(r.dir / "ORV.HLP"); },
       "File access denied (Read Only?)"},
      {"not a help file", [](RuntimeRig& r) { WriteHelp(r, "[help]\n"); },
       "ORV.HLP is not a valid help file"},
      {"cut short", [](RuntimeRig& r) { WriteHelp(r, "ORVHELP 1\n@topic 1 A\n"); },
       "Unexpected end of file reading ORV.HLP"},
      {"no memory",
       [](RuntimeRig& r) {
         WriteHelp(r, kHelpText);
         r.rt.memory_reserve_bytes = 100;
       },
       "Insufficient memory for help system"},
      {"help directory", [](RuntimeRig& r) { r.rt.HelpDir = "DOCS\\"; },
       "Help file missing, file:DOCS\\ORV.HLP"},
      {"named file missing everywhere", [](RuntimeRig& r) { r.rt.HelpFileName = "MINE.HLP"; },
       "Help file missing, file:ORV.HLP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RuntimeRig r;
    r.m.program_dir = (r.dir / "bin").string();
    c.setup(r);
    // Gives the box something to cover, so that the comparison with `before` tests the restoring.
    r.m.screen.FastWrite("under the box", 12, 30, 0x07);
    const Screen before = r.m.screen;
    // Starts out true, since clearing a false flag would go unnoticed.
    r.rt.AbortFlag = true;
    ShowHelp(r.rt, help_unit::kLineEditor, 1);
    const std::string text = c.text;
    EXPECT_EQ(r.con.Appearances([&](const Screen& s) { return ShowsBox(s, "HELP ERROR", text); }),
              1);
    for (const auto& f : r.con.frames)
      if (ShowsBox(f.screen, "HELP ERROR", text)) {
        // The width follows the text, so the columns are computed: x1 is the frame, x1 + 1 a blank
        // and x1 + 2 the first letter.
        const Rect box = CentredBox(static_cast<int>(text.size()));
        EXPECT_EQ(f.screen.At(box.x1, box.y1).ch, 0xDA);
        EXPECT_EQ(f.screen.At(box.x1 + 2, 12).attr, 0x1A);  // window: first byte of COLOUR_SET_1
        EXPECT_EQ(f.screen.At(box.x1, 12).attr, 0x1F);      // frame: second
        break;
      }
    EXPECT_TRUE(r.rt.AbortFlag);  // untouched
    EXPECT_TRUE(testing::SameCells(r.m.screen, before));
    EXPECT_EQ(r.con.Millis(), 4'000);  // the tone and two seconds
    EXPECT_EQ(r.rt.memory_used_bytes, 0);
  }
}

TEST(FindHelpFile, TheNamedFileThenTheProgramsDirectoryAndPathThenTheFallback) {
  RuntimeRig r;
  std::filesystem::create_directories(r.dir / "bin");
  std::filesystem::create_directories(r.dir / "share");
  r.m.program_dir = (r.dir / "bin").string();
  // Two empty entries come first; the search must get past them to reach share.
  r.m.env["PATH"] = "::" + (r.dir / "share").string();
  r.rt.HelpFileName = "MINE.HLP";
  EXPECT_EQ(FindHelpFile(r.rt).name, "ORV.HLP");
  // Files are added from the last place searched to the first, so each new one must win over those
  // already there: PATH, the program's directory, then the rig's own directory.
  WriteHelp(r, "x", "share/MINE.HLP");
  EXPECT_EQ(FindHelpFile(r.rt).name, (r.dir / "share" / "MINE.HLP").string());
  WriteHelp(r, "x", "bin/MINE.HLP");
  EXPECT_EQ(FindHelpFile(r.rt).name, (r.dir / "bin" / "MINE.HLP").string());
  // The lower-case file still matches: `name` keeps the spelling asked for, while `host` is the
  // path as it is on disk.
  WriteHelp(r, "x", "mine.hlp");
  HelpFileChoice here = FindHelpFile(r.rt);
  EXPECT_EQ(here.name, "MINE.HLP");
  EXPECT_EQ(here.host, r.dir / "mine.hlp");
}

TEST(HelpViewer, CrossReferencesBackAndTheTopicList) {
  RuntimeRig r;
  WriteHelp(r, kHelpText);
  std::int64_t t = 0;
  auto press = [&](KeyCode k) { r.con.Press(k, t += 10'000); };
  press(key::kEnter);      // 0: follows the selected reference to topic 2
  press(key::kBackspace);  // 1: back to topic 1
  press(key::kTab);        // 2: selects the second reference
  press(key::kEnter);      // 3: topic 9 is not in the file
  press(key::kF1);         // 4: the topic list
  press(key::kDown);       // 5
  press(key::kDown);       // 6
  press(key::kEnter);      // 7: the third topic
  press(key::kEsc);        // 8: closes the viewer
  ShowHelp(r.rt, help_unit::kLineEditor, 1);
  // ks[i] is the screen when key i was read, so the effect of key i shows in ks[i + 1]: the Enter
  // numbered 0 brings up topic 2 in ks[1].
  const auto& ks = r.con.key_screens;
  ASSERT_EQ(ks.size(), 9u);
  EXPECT_TRUE(ShowsViewer(ks[0], "First"));
  EXPECT_TRUE(ShowsViewer(ks[1], "Second"));
  EXPECT_TRUE(ShowsViewer(ks[2], "First"));
  EXPECT_EQ(ks[3].At(27, 7).attr, 0x0E);  // "a missing one" selected
  EXPECT_EQ(ks[3].At(13, 7).attr, 0x19);
  // A link to an absent topic puts up the box and leaves the viewer on topic 1, as ks[4] shows.
  EXPECT_EQ(
      r.con.Appearances([](const Screen& s) { return ShowsBox(s, "HELP", "No help for topic 9"); }),
      1);
  EXPECT_TRUE(ShowsViewer(ks[4], "First"));
  const Screen& list = ks[5];
  EXPECT_NE(list.RowText(5).find(" Select Help Subject "), std::string::npos);
  // The list starts on row 6 and leaves no rows for unused numbers, so topic 4 stands third, on
  // row 8.
  EXPECT_EQ(Cols(list, 6, 9, 21), " First               ");
  EXPECT_EQ(Cols(list, 7, 9, 21), " Second              ");
  EXPECT_EQ(Cols(list, 8, 9, 21), " Using help          ");
  EXPECT_EQ(list.At(9, 6).attr, 0x0E);  // the current topic is selected
  EXPECT_EQ(list.At(9, 7).attr, 0x1F);
  EXPECT_EQ(ks[7].At(9, 8).attr, 0x0E);
  EXPECT_TRUE(ShowsViewer(ks[8], "Using help"));
}

TEST(HelpViewer, ScrollsLongTopicsWithMarksForMoreText) {
  RuntimeRig r;
  std::string text = "ORVHELP 1\n@topic 1 Long\n";
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
  text += "@end\n";
  HelpFile f;
  ASSERT_EQ(ParseHelpFile(text, &f), helperr::kNone);
  std::int64_t t = 0;
  // With 16 rows for 40 lines, the top line goes 1, 17, 18 and then 40 - 16 + 1 = 25. The second
  // PgDn and the Up after Home push against the ends and must change nothing.
  for (KeyCode k : {key::kPgDn, key::kDown, key::kEnd, key::kPgDn, key::kHome, key::kUp, key::kEsc})
    r.con.Press(k, t += 1'000);
  ASSERT_TRUE(ViewHelpTopic(r.rt, f, 1, " Select Help Subject "));
  const auto& ks = r.con.key_screens;
  ASSERT_EQ(ks.size(), 7u);
  auto first_line = [](const Screen& s) { return Cols(s, 6, 9, 8); };
  EXPECT_EQ(first_line(ks[0]), "line 1  ");
  // The marks take the place of the right frame's 0xB3: 0x1E on the first text row for more above,
  // 0x1F on the last for more below.
  EXPECT_EQ(ks[0].At(73, 6).ch, 0xB3);   // nothing above
  EXPECT_EQ(ks[0].At(73, 21).ch, 0x1F);  // more below
  EXPECT_EQ(ks[0].At(73, 21).attr, 0x1C);
  EXPECT_EQ(first_line(ks[1]), "line 17 ");
  EXPECT_EQ(ks[1].At(73, 6).ch, 0x1E);
  EXPECT_EQ(first_line(ks[2]), "line 18 ");
  EXPECT_EQ(first_line(ks[3]), "line 25 ");  // the last 16 lines
  EXPECT_EQ(ks[3].At(73, 21).ch, 0xB3);
  EXPECT_EQ(first_line(ks[4]), "line 25 ");
  EXPECT_EQ(first_line(ks[5]), "line 1  ");
  EXPECT_EQ(first_line(ks[6]), "line 1  ");
  // The seven keys are used up, so an absent topic must return false without waiting for one.
  EXPECT_FALSE(ViewHelpTopic(r.rt, f, 2, " Select Help Subject "));
}

}  // namespace
}  // namespace orv
