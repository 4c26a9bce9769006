// The built convert without keys: --set with the answers as options gives exactly the
// files of the typed run with the same answers and display, reads nothing (standard
// input closed), refuses what it cannot take, and --dry-run changes nothing.
#include <gtest/gtest.h>

#include "support/dir_snapshot.h"
#include "support/run_program.h"
#include "support/test_run.h"

namespace orv::testing {
namespace {

const Snapshot& Sample() {
  static const Snapshot s = SampleSet();
  return s;
}

// convert with the arguments and standard input closed.
ProgramRun WithoutInput(const std::filesystem::path& dir, std::vector<std::string> args,
                        const std::map<std::string, std::string>& env = {}) {
  args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" <&-", BuiltProgram("convert")});
  return RunBuilt("/bin/sh", args, dir, "", env);
}

TEST(ConvertSet, EqualsTheTypedRunWithTheSameAnswers) {
  struct Case {
    std::vector<std::string> options;
    const char* keys;  // the typed run's answers
    const char* display;
  };
  const Case cases[] = {
      {{}, "yy", "colour"},  // the prompts' default: Y
      {{"--vendor-numbers", "alpha", "--customer-numbers", "alpha"}, "yy", "colour"},
      {{"--vendor-numbers", "alpha", "--customer-numbers", "keep"}, "yn", "colour"},
      {{"--vendor-numbers", "keep", "--customer-numbers", "alpha"}, "ny", "colour"},
      {{"--vendor-numbers=keep", "--customer-numbers=keep"}, "nn", "colour"},
      {{"--customer-numbers", "keep", "--display", "mono"}, "yn", "mono"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const auto& o : c.options) what += o + " ";
    SCOPED_TRACE(what);
    ScratchDir typed, given;
    WriteFiles(typed.path(), Sample());
    WriteFiles(given.path(), Sample());
    auto t = RunBuilt(BuiltProgram("convert"), {}, typed.path(), std::string("ACME\n") + c.keys,
                      {{"ORV_DISPLAY", c.display}});
    ASSERT_EQ(t.exit_code, 0) << t.out;
    std::vector<std::string> args{"--set", "ACME"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(given.path().string());
    // Neither NO_COLOR nor the lack of a terminal changes a data file of a run without keys.
    auto g = WithoutInput(typed.path().parent_path(), args, {{"NO_COLOR", "1"}});
    ASSERT_EQ(g.exit_code, 0) << g.out;
    EXPECT_EQ(TopFiles(given.path()), TopFiles(typed.path()));
    EXPECT_NE(g.out.find("Enter Filename to Convert:ACME"), std::string::npos) << g.out;
  }
}

TEST(ConvertSet, RefusesWhatItCannotTakeAndTouchesNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--set", "ACMEACME1"}, "cannot be a data set's name: a name has at most 8 characters"},
      {{"--set", "AC*E"}, "cannot be a data set's name: a name cannot hold the character '*'"},
      {{"--set"}, "--set"},
      {{"--set", "ACME", "--vendor-numbers", "maybe"}, "--vendor-numbers"},
      {{"--vendor-numbers", "keep"}, "--vendor-numbers goes with --set"},
      {{"--frobnicate"}, "--frobnicate"},
      {{"--set", "ACME", "one", "two"}, "at most one directory"},
      {{"--set", "ACME", "--dry-run-folder", "x"}, "--dry-run-folder goes with --dry-run"},
      // A dry run never converts in a folder that is there already: this one holds the set.
      {{"--set", "ACME", "--dry-run", "--dry-run-folder", "."},
       "The dry run cannot make its folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    ScratchDir d;
    WriteFiles(d.path(), Sample());
    auto r = WithoutInput(d.path(), c.args);
    EXPECT_EQ(r.exit_code, 2) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(TakeSnapshot(d.path()), TopFiles(d.path()));  // no backup folder, nothing else
    EXPECT_EQ(TopFiles(d.path()), Sample());
  }
}

TEST(ConvertSet, ADryRunLeavesTheDirectoryAsItWas) {
  ScratchDir d;
  WriteFiles(d.path(), Sample());
  auto r = WithoutInput(d.path(), {"--set", "ACME", "--dry-run"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("Dry run: ACME in " + d.path().string() + " was converted in a copy"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("CONVERT PAYROLL TRANSACTION:"), std::string::npos);
  EXPECT_EQ(TakeSnapshot(d.path()), Sample());
}

// A dry run whose conversion fails says so, and gives no advice about a backup that
// only its copy had: the set's directory has none, and nothing in it was changed.
TEST(ConvertSet, AFailedDryRunSaysNothingWasChangedAndNoMoreThanThat) {
  ScratchDir d;
  Snapshot set = Sample();
  set["ACME.GLT"].resize(100);  // cut short: a read error in the G/L transactions
  WriteFiles(d.path(), set);
  auto r = WithoutInput(d.path(), {"--set", "ACME", "--dry-run"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("ACME was not converted completely: this was a dry run in a copy: "
                       "nothing in " + d.path().string() + " was changed."),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Dry run: ACME in " + d.path().string() + " could not be converted"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("orv-backup"), std::string::npos) << r.out;
  EXPECT_EQ(TakeSnapshot(d.path()), set);
}

TEST(ConvertSet, NoStartUpMarkerStaysBehind) {
  ScratchDir typed, given;
  WriteFiles(typed.path(), Sample());
  WriteFiles(given.path(), Sample());
  // The product's third parameter names the marker ORVXY.TMP.
  auto t = RunBuilt(BuiltProgram("convert"), {"a", "b", "XY"}, typed.path(), "ACME\n");
  EXPECT_EQ(t.exit_code, 0) << t.out;
  auto g = WithoutInput(given.path(), {"--set", "ACME"});
  EXPECT_EQ(g.exit_code, 0) << g.out;
  for (const auto* d : {&typed, &given})
    for (const auto& [name, bytes] : TopFiles(d->path()))
      EXPECT_EQ(name.rfind("ORV", 0), std::string::npos) << name;
}

}  // namespace
}  // namespace orv::testing
