// The built convert in a real terminal (tmux), as the README's main command starts it.
#include <gtest/gtest.h>

#include <sstream>

#include "convert/config_convert.h"
#include "convert/gl/gl_layouts.h"
#include "gl_fixtures.h"
#include "support/dir_snapshot.h"
#include "support/run_program.h"
#include "support/test_run.h"
#include "support/tmux_session.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::ReadText;
using testing::RunBuilt;
using testing::SampleSet;
using testing::ScratchDir;
using testing::Snapshot;
using testing::TmuxSession;
using testing::TopFiles;
using testing::WriteFiles;

constexpr char kVendorQuestion[] = "Convert Vendor number to Alphabetic number[Y]:";
// The line of a stop once the set is backed up, as far as an 80-column pane shows it on
// one row.
constexpr char kStoppedLine[] =
    "convert: stopped by signal 2; run convert again to put ACME back from ACME.orv-b";

// The sample set converted by a clean run: the files it leaves.
Snapshot CleanlyConverted(const Snapshot& old) {
  ScratchDir d;
  WriteFiles(d.path(), old);
  const auto clean = RunBuilt(testing::BuiltProgram("convert"), {}, d.path(), "ACME\n");
  EXPECT_EQ(clean.exit_code, 0) << clean.out;
  return TopFiles(d.path());
}

// The retry after a stop: it puts the set back, converts it afresh and ends exactly as a
// clean run.
void ExpectTheRetryExact(const ScratchDir& d, const Snapshot& converted) {
  const auto retry = RunBuilt(testing::BuiltProgram("convert"), {}, d.path(), "ACME\n");
  EXPECT_EQ(retry.exit_code, 0) << retry.out;
  EXPECT_EQ(TopFiles(d.path()), converted);
}

// `redirect`: where the program's standard streams go ("2>FILE"), else to the terminal.
std::string Command(const ScratchDir& d, const std::string& redirect = "") {
  // After the program: its exit code and whether the terminal is back in its normal
  // (canonical, echoing) mode.
  return "cd " + TmuxSession::Quote(d.path().string()) + " && " + testing::BuiltProgram("convert") +
         " " + redirect +
         "; echo EXIT=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo | tr '\\n' ' '; echo; "
         "sleep 30";
}

TEST(ConvertInTerminal, ShowsBannerAndPromptAndEscEndsWithTheTerminalRestored) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir d;
  d.Write("ACME.CNF", Bytes(OldCnf::kSize * 2, 0));
  TmuxSession tmux("esc");
  tmux.Start(Command(d));
  ASSERT_TRUE(tmux.WaitFor("Enter Filename to Convert:")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("                       ORVANTA CONVERSION PROGRAM"), std::string::npos) << screen;
  EXPECT_NE(screen.find("WARNING: Make backup of your datafiles before running this conversion program."),
            std::string::npos);
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("EXIT=1")) << tmux.Screen();  // nothing done
  EXPECT_TRUE(tmux.WaitFor("icanon echo")) << tmux.Screen();
  EXPECT_EQ(d.Files(), std::vector<std::string>{"ACME.CNF"});
}

TEST(ConvertInTerminal, TypedNameConvertsAndTheLastScreenStaysVisible) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir d;
  d.Write("ACME.CNF", Bytes(OldCnf::kSize * 2, 0));
  TmuxSession tmux("name");
  tmux.Start(Command(d));
  ASSERT_TRUE(tmux.WaitFor("Enter Filename to Convert:")) << tmux.Screen();
  tmux.Keys("acme Enter");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("Enter Filename to Convert:acme"), std::string::npos) << screen;
  EXPECT_NE(screen.find("CONVERT CONFIGURATION:"), std::string::npos) << screen;
  EXPECT_EQ(d.Read("ACME.CNF").size(), 542u);
}

TEST(ConvertInTerminal, AFailedFileOperationShowsTheErrorBoxAndTheBlinkingAcknowledgement) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir d;
  // A G/L transaction file that ends inside its second header record: the short read
  // is reported by the next guarded operation, the header's rewrite.
  d.Write("ACME.GLT", Bytes(OldGlt::kSize + 40, 0));
  TmuxSession tmux("error");
  tmux.Start(Command(d));
  ASSERT_TRUE(tmux.WaitFor("Enter Filename to Convert:")) << tmux.Screen();
  tmux.Keys("ACME Enter");
  auto rows_of = [&tmux] {
    std::vector<std::string> rows;
    std::istringstream in(tmux.Screen());
    for (std::string r; std::getline(in, r);) rows.push_back(r);
    rows.resize(25);
    return rows;
  };
  // The error box stays about three seconds, while the error tone sounds.
  ASSERT_TRUE(tmux.WaitFor("Disk read error")) << tmux.Screen();
  std::vector<std::string> rows = rows_of();
  // The screen column (1-based) where a text starts on a row of UTF-8 text.
  auto column = [](const std::string& row, const std::string& text) {
    std::size_t at = row.find(text);
    if (at == std::string::npos) return 0;
    int col = 1;
    for (std::size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
    return col;
  };
  // "Disk read error" (L = 15): the box spans columns 32 to 50 of rows 11 to 13.
  EXPECT_EQ(column(rows[10], "\u250c"), 32) << rows[10];
  EXPECT_EQ(column(rows[10], "\u2510"), 50) << rows[10];
  EXPECT_EQ(column(rows[12], "\u2518"), 50) << rows[12];
  EXPECT_NE(rows[10].find(" ERROR "), std::string::npos) << rows[10];
  EXPECT_EQ(column(rows[11], "Disk read error"), 34) << rows[11];
  // Then the acknowledgement on row 25: the two texts side by side from column 14.
  ASSERT_TRUE(tmux.WaitFor("PRESS ANY KEY TO CONTINUE")) << tmux.Screen();
  rows = rows_of();
  EXPECT_EQ(column(rows[24], " CORRECT AND  PRESS ANY KEY TO CONTINUE"), 14) << rows[24];
  EXPECT_NE(tmux.ScreenWithAttributes().find("\x1b[5m"), std::string::npos);  // blinking
  // Each guarded step of the header's rewrite reports its own failure; every one is
  // acknowledged, and the run goes on to its end and says that the set was not
  // converted completely.
  bool ended = false;
  for (int i = 0; i < 6 && !ended; ++i) {
    tmux.Keys("Enter");
    ended = tmux.WaitFor("EXIT=1", 6);
  }
  ASSERT_TRUE(ended) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("ACME was not converted completely"), std::string::npos) << tmux.Screen();
  // The run gave up: the end of the run did not happen, and the old records are whole.
  EXPECT_FALSE(d.Exists("ACME.CKF"));
  EXPECT_EQ(d.Read("ACME.OLD"), Bytes(OldGlt::kSize + 40, 0));
}

// Ctrl-C is the terminal's interrupt here as in any program: at a question it stops the
// run as SIGINT does (status 130, the line that says what to do next, below the last
// screen even with standard error elsewhere), and the retry ends as a clean run.
TEST(ConvertInTerminal, CtrlCAtTheVendorQuestionStopsTheRunAndTheRetryEndsExact) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const Snapshot old = SampleSet();
  const Snapshot converted = CleanlyConverted(old);
  ScratchDir d, logs;
  WriteFiles(d.path(), old);
  TmuxSession tmux("ctrl-c");
  tmux.Start(Command(d, "2>" + (logs / "err").string()));
  ASSERT_TRUE(tmux.WaitFor("Enter Filename to Convert:")) << tmux.Screen();
  tmux.Keys("ACME Enter");
  ASSERT_TRUE(tmux.WaitFor(kVendorQuestion)) << tmux.Screen();
  tmux.Keys("C-c");
  ASSERT_TRUE(tmux.WaitFor("EXIT=130")) << tmux.Screen();
  const std::string screen = tmux.Screen();
  EXPECT_NE(screen.find(kStoppedLine), std::string::npos) << screen;
  EXPECT_LT(screen.find(kVendorQuestion), screen.find(kStoppedLine)) << screen;
  EXPECT_TRUE(tmux.WaitFor("icanon echo")) << tmux.Screen();
  EXPECT_NE(ReadText(logs / "err")
                .find("convert: stopped by signal 2; run convert again to put "
                      "ACME back from ACME.orv-backup and convert it afresh, "
                      "or convert --restore ACME to put its old files back\n"),
            std::string::npos)
      << ReadText(logs / "err");
  EXPECT_EQ(ReadText(d / "ACME.orv-backup" / "state").rfind("in progress", 0), 0u);
  ExpectTheRetryExact(d, converted);
}

// Pressed while the run works (right after the name, long before the vendor question of
// a large set), Ctrl-C stops it at its next safe point: the backup's next file, or the
// converters' next file operation.
TEST(ConvertInTerminal, CtrlCWhileTheRunWorksStopsItAndTheRetryEndsExact) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const Snapshot old = SampleSet({"--scale", "2500"});
  const Snapshot converted = CleanlyConverted(old);
  ScratchDir d;
  WriteFiles(d.path(), old);
  TmuxSession tmux("ctrl-c-run");
  tmux.Start(Command(d));
  ASSERT_TRUE(tmux.WaitFor("Enter Filename to Convert:")) << tmux.Screen();
  tmux.Keys("ACME Enter");
  tmux.Keys("C-c");
  ASSERT_TRUE(tmux.WaitFor("EXIT=130")) << tmux.Screen();
  const std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("convert: stopped by signal 2; "), std::string::npos) << screen;
  EXPECT_EQ(screen.find(kVendorQuestion), std::string::npos) << screen;
  ExpectTheRetryExact(d, converted);
}

// An impossible date ends the run in the terminal with the next step on the last screen.
TEST(ConvertInTerminal, AnImpossibleDateLeavesTheNextStepOnTheLastScreen) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir d;
  std::vector<Bytes> old = testing::GltHeaders();
  old.push_back(
      testing::GltRecord(testing::Tx().Batch('B').Date(5, 13, 88).Dr(1000, "7").Cr(2000, "7")));
  d.WriteRecords("ACME.GLT", old);
  TmuxSession tmux("date");
  tmux.Start(Command(d));
  ASSERT_TRUE(tmux.WaitFor("Enter Filename to Convert:")) << tmux.Screen();
  tmux.Keys("ACME Enter");
  ASSERT_TRUE(tmux.WaitFor("EXIT=1")) << tmux.Screen();
  const std::string screen = tmux.Screen();
  const std::size_t aborted = screen.find("Invalid transaction date:30-13-88 CONVERSION ABORTED!");
  const std::size_t next =
      screen.find("ACME was not converted: run convert again to put ACME back from ACME.orv-ba");
  ASSERT_NE(aborted, std::string::npos) << screen;
  ASSERT_NE(next, std::string::npos) << screen;
  EXPECT_LT(aborted, next) << screen;
}

}  // namespace
}  // namespace orv
