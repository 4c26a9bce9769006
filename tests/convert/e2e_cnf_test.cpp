// The built programs as their users meet them, in stream mode.
#include <gtest/gtest.h>

#include "common/layout.h"
#include "convert/config_convert.h"
#include "support/run_program.h"
#include "support/test_run.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::BuiltProgram;
using testing::RunBuilt;
using testing::ScratchDir;

// Runs the built convert program in a scratch directory, feeds it the file name on standard input,
// and judges it by exit status, printed text and the files left behind. One run converts a
// configuration built in memory, one gets input that ends too early, and the last asks only for
// help and version. Each test has its own directory, so a file list shows exactly what its run
// added or removed.
TEST(ConvertProgram, ConvertsTheConfigurationOfThePipedNameAndPrintsTheFinalScreen) {
  ScratchDir d;
  // Two old records: the first stays all zeros and must convert to a zero record, the second
  // carries the settings checked below.
  Bytes old(OldCnf::kSize * 2, 0);
  rec::SetText(old.data() + OldCnf::kSize, OldCnf::PRINTER_DEVICE, "COM2");
  rec::SetBool(old.data() + OldCnf::kSize, OldCnf::DATE_ORDER, false);
  d.Write("ACME.CNF", old);
  auto r = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n", {{"ORV_DISPLAY", "mono"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("ORVANTA CONVERSION PROGRAM"), std::string::npos);
  EXPECT_NE(r.out.find("Enter Filename to Convert:ACME\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nCONVERT CONFIGURATION:\n"), std::string::npos);
  auto recs = d.Records("ACME.CNF", NewCnf::kSize);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0], Bytes(NewCnf::kSize, 0));
  // COM2 in the old record becomes port 7 in the new one.
  EXPECT_EQ(recs[1][NewCnf::PRINTER_PORT.offset], 7);
  EXPECT_EQ(recs[1][NewCnf::NORMAL_ATTR.offset], 15);  // the monochrome display chosen
  EXPECT_EQ(recs[1][NewCnf::SHELL_ATTR.offset], 7);
  EXPECT_EQ(rec::GetText(recs[1].data(), NewCnf::DATE_FORMAT), "dd.mm.yy");
  EXPECT_EQ(d.Files(), (std::vector<std::string>{"ACME.APR", "ACME.ARR", "ACME.CKF", "ACME.CNF", "ACME.GLR",
                                                 "ACME.orv-backup"}));
}

TEST(ConvertProgram, EndOfInputAtThePromptIsEscAndTouchesNothing) {
  ScratchDir d;
  d.Write("ACME.CNF", Bytes(OldCnf::kSize * 2, 3));
  // The input stops after AC with no newline, so the name is never entered. The fill value 3 would
  // show up a rewritten file.
  auto r = RunBuilt(BuiltProgram("convert"), {}, d.path(), "AC");
  EXPECT_EQ(r.exit_code, 1);  // not done
  EXPECT_EQ(d.Files(), std::vector<std::string>{"ACME.CNF"});
  EXPECT_EQ(d.Read("ACME.CNF"), Bytes(OldCnf::kSize * 2, 3));
}

TEST(ConvertProgram, HelpAndVersionPrintAndExit) {
  ScratchDir d;
  // The other programs' command lines: e2e_command_lines_test.cpp.
  for (const char* prog : {"convert"}) {
    auto help = RunBuilt(BuiltProgram(prog), {"--help"}, d.path(), "");
    EXPECT_EQ(help.exit_code, 0);
    // The usage names the program as it was invoked.
    EXPECT_NE(help.out.find("Usage: convert"), std::string::npos) << help.out;
    auto version = RunBuilt(BuiltProgram(prog), {"--version"}, d.path(), "");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_NE(version.out.find("1.0.0"), std::string::npos) << prog;
  }
  EXPECT_TRUE(d.Files().empty());
}

}  // namespace
}  // namespace orv
