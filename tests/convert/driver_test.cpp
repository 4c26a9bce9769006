#include "convert/driver.h"

#include <gtest/gtest.h>

#include "convert/config_convert.h"
#include "support/test_run.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::TestRun;

using testing::Row;

Bytes OneConfigFile() {
  Bytes all(OldCnf::kSize * 2, 0);
  all[OldCnf::kSize + OldCnf::SOUND_ON.offset] = 1;
  return all;
}

TEST(ConversionRun, BannerAndPromptThenEscEndsWithNothingTouched) {
  TestRun t;
  t.dir.Write("ACME.CNF", OneConfigFile());
  t.con.Press(key::kEsc);
  ConversionRun(t.run);
  const Screen& s = t.m.screen;
  EXPECT_EQ(Row(s, 1), std::string(23, ' ') + "ORVANTA CONVERSION PROGRAM");
  EXPECT_EQ(Row(s, 2), "Converts Korvel Version 1.2 or 1.3 datafiles to ORVANTA Ver 1.0");
  EXPECT_EQ(Row(s, 3), "");
  EXPECT_EQ(Row(s, 4), "WARNING: Make backup of your datafiles before running this conversion program.");
  EXPECT_EQ(Row(s, 5), "         DO NOT run this program more than once on the same datafile or files");
  EXPECT_EQ(Row(s, 6), "         will be rendered useless!");
  EXPECT_EQ(Row(s, 8), "Enter Filename to Convert:");
  EXPECT_TRUE(t.run.AbortFlag);
  EXPECT_TRUE(t.run.DataSetName.empty());
  // Nothing at all was made: no backup folder either. The run is not done.
  EXPECT_EQ(t.dir.Files(), std::vector<std::string>{"ACME.CNF"});
  EXPECT_EQ(t.dir.Read("ACME.CNF"), OneConfigFile());
  EXPECT_EQ(t.m.exit_status, 1);
}

TEST(ConversionRun, ConfigurationOnlyLeavesTheNewFileAndTheEmptyFiles) {
  TestRun t;
  t.dir.Write("acme.cnf", OneConfigFile());  // a name in another case than the program spells it
  t.dir.Write("ACME.USE", Bytes{1});
  t.dir.Write("ACME.BAK", Bytes{1});
  t.con.Type("ACME\n");
  ConversionRun(t.run);
  EXPECT_EQ(t.run.DataSetName, "ACME");
  // The old file moved aside under .OLD, and the new one was created as DOS names it;
  // the old files are kept in the backup folder.
  EXPECT_EQ(t.dir.Files(), (std::vector<std::string>{"ACME.APR", "ACME.ARR", "ACME.CKF", "ACME.CNF", "ACME.GLR",
                                                     "ACME.orv-backup"}));
  EXPECT_EQ(t.m.exit_status, 0);
  const auto old = t.dir.path() / "ACME.orv-backup" / "old";
  EXPECT_TRUE(std::filesystem::exists(old / "acme.cnf"));
  EXPECT_TRUE(std::filesystem::exists(old / "ACME.USE"));
  EXPECT_TRUE(std::filesystem::exists(old / "ACME.BAK"));
  EXPECT_EQ(t.dir.Read("ACME.CNF").size(), 542u);
  for (auto [name, size] : {std::pair{"ACME.GLR", 69}, {"ACME.APR", 200}, {"ACME.ARR", 200}, {"ACME.CKF", 108}})
    EXPECT_EQ(t.dir.Read(name), Bytes(size, 0)) << name;
  // The converters' output starts on row 9.
  EXPECT_EQ(t.m.screen.RowText(9).substr(0, 22), "CONVERT CONFIGURATION:");
}

TEST(ConversionRun, AnEmptyNameIsRefusedAndTouchesNothing) {
  TestRun t;
  t.dir.Write("ACME.CNF", OneConfigFile());
  t.con.Type("   \n");
  ConversionRun(t.run);
  EXPECT_EQ(t.run.DataSetName, "");
  EXPECT_EQ(t.dir.Files(), std::vector<std::string>{"ACME.CNF"});
  EXPECT_EQ(t.m.exit_status, 2);
  ASSERT_EQ(t.con.error_lines.size(), 1u);
  EXPECT_EQ(t.con.error_lines[0], "\"\" cannot be a data set's name: no name was given.");
}

TEST(ConversionRun, NameWithAPathIsRefused) {
  TestRun t;
  t.con.Type("..\\X\n");
  ConversionRun(t.run);
  // The names of the set would lie outside the current directory.
  EXPECT_EQ(t.dir.Files(), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(t.dir.path().parent_path() / "X.GLR"));
  EXPECT_EQ(t.m.exit_status, 2);
}

TEST(AskYesNo, WindowGeometryForA42CharacterQuestion) {
  TestRun t;
  t.m.screen.FastWrite(std::string(80, '#'), 11, 1, 7);
  const std::string before = t.m.screen.Text();
  bool seen = false;
  // Look at the screen while the question waits for its key.
  t.m.editor.read_key = [&]() -> KeyCode {
    const Screen& s = t.m.screen;
    EXPECT_EQ(s.At(15, 11).ch, 0xDA);  // L = 46: columns 15 to 66
    EXPECT_EQ(s.At(66, 13).ch, 0xD9);
    EXPECT_EQ(s.At(14, 11).ch, '#');
    EXPECT_EQ(s.RowText(12).substr(16, 45), "Convert Vendor number to Alphabetic number[Y]");
    EXPECT_EQ(s.At(17, 12).attr, 15);
    seen = true;
    return key::ForChar('n');
  };
  EXPECT_FALSE(AskYesNo(t.run, "Convert Vendor number to Alphabetic number", 0, 'Y'));
  EXPECT_TRUE(seen);
  EXPECT_EQ(t.m.screen.Text(), before);
}

TEST(AskYesNo, QuestionTooLongForAWindowBeepsAndAsksNothing) {
  TestRun t;
  t.con.Type("y");
  EXPECT_FALSE(AskYesNo(t.run, std::string(90, 'Q'), 0, 'Y'));
  EXPECT_EQ(t.con.KeysLeft(), 1u);
  ASSERT_FALSE(t.con.tones.empty());
  EXPECT_EQ(t.con.tones.front().hz, 1000);
}

}  // namespace
}  // namespace orv
