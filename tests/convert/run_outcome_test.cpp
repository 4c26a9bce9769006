// What a run is told by its converters, and what the end of the run and the safe keeping
// decide from it: which old files go, the state of the set and the exit status.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "convert/driver.h"
#include "convert/end_of_run.h"
#include "convert/safety/backup.h"
#include "convert/safety/safe_run.h"
#include "support/dir_snapshot.h"
#include "support/test_run.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

const testing::Snapshot& Sample() {
  static const testing::Snapshot s = testing::SampleSet();
  return s;
}

// The old files of the sample set whose conversion the run records.
const std::vector<std::string> kConverted = {".APC", ".APT", ".APV", ".ARF", ".ART",
                                             ".BUD", ".CHR", ".CNF", ".CUS", ".EMP",
                                             ".GLT", ".PRF", ".PRK", ".PRT", ".TAX"};

// The whole run on the sample set, Enter for every question and acknowledgement: the
// outcome recorded for each old file is the one its converter returned.
TEST(RunOutcomes, EachOldFileHasTheOutcomeItsConverterReturned) {
  struct Case {
    const char* what;
    std::optional<Fault> fault;
    std::map<std::string, Outcome> failed;  // the others are done
    int status;
  };
  // The A/P configuration's new file cannot be made: the converter's outcome is the
  // failure its unchecked work leaves pending, named by the file, and the A/P
  // transactions, which build on it, fail with the same error. An old file whose
  // existence cannot be told counts as not converted, with that test's error.
  const Outcome apf{doserr::kAccessDenied, "ACME.APF"};
  const Outcome arf{doserr::kAccessDenied, "ACME.ARF"};
  const Case cases[] = {
      {"nothing fails", std::nullopt, {}, 0},
      {"the A/P configuration cannot be written",
       Fault{0, "ACME.APF", doserr::kAccessDenied},
       {{".APC", apf}, {".APT", apf}},
       1},
      {"the A/R configuration cannot be told there",
       Fault{0, "ACME.ARF", doserr::kAccessDenied},
       {{".ARF", arf}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestRun t;
    testing::WriteFiles(t.dir.path(), Sample());
    if (c.fault) t.dos.InjectFault(*c.fault);
    t.con.esc_after_ms = 50;
    t.con.idle_key = key::kEnter;
    t.con.Type("ACME\n");
    ConversionRun(t.run);
    EXPECT_EQ(t.m.exit_status, c.status);
    std::vector<std::string> told;
    for (const auto& [ext, outcome] : t.run.Outcomes.files) {
      told.push_back(ext);
      const auto failed = c.failed.find(ext);
      EXPECT_EQ(outcome, failed == c.failed.end() ? Outcome{} : failed->second) << ext;
    }
    EXPECT_EQ(told, kConverted);
    EXPECT_EQ(t.run.Outcomes.Clean(), c.status == 0);
  }
}

// Converters that return what they came to and do nothing else.
Outcome FailsQuietly(Run& run) { return {doserr::kDiskReadError, run.SetFile(".APV")}; }
Outcome Succeeds(Run&) { return {}; }

// Nothing is reported and nothing is pending, yet the run goes as its converters said:
// a file told converted is deleted by the end of the run, one told failed is kept, a
// conversion built on it fails with its error, and the set is not converted (status 1).
TEST(RunOutcomes, TheEndOfTheRunAndTheSafeKeepingDecideFromWhatTheyAreTold) {
  testing::TestRun t;
  testing::WriteFiles(t.dir.path(), Sample());
  t.run.DataSetName = "ACME";
  SafeRun safety(t.run);
  ASSERT_TRUE(safety.Begin());
  RunConverter(t.run, Succeeds, {".CHR"}, false);
  RunConverter(t.run, FailsQuietly, {".APV"}, false);
  RunConverter(t.run, Succeeds, {".APT"}, true, {".APV"});
  t.run.Outcomes.end_of_run_done = EndOfRun(t.run);
  safety.Finish();

  const Outcome apv{doserr::kDiskReadError, "ACME.APV"};
  EXPECT_EQ(t.run.Outcomes.Of(".APV"), apv);
  EXPECT_EQ(t.run.Outcomes.Of(".APT"), apv);
  EXPECT_TRUE(t.run.Outcomes.old_holds_unconverted);
  EXPECT_EQ(t.run.FirstReportedCode, 0);
  EXPECT_FALSE(t.dir.Exists("ACME.CHR"));
  EXPECT_TRUE(t.dir.Exists("ACME.APV"));
  EXPECT_EQ(t.m.exit_status, 1);
  ASSERT_FALSE(t.con.error_lines.empty());
  EXPECT_NE(t.con.error_lines.back().find("ACME was not converted completely"), std::string::npos)
      << t.con.error_lines.back();
  EXPECT_EQ(ReadState(BackupFolder(t.dir.path(), "ACME")).state, SetState::kInProgress);
}

}  // namespace
}  // namespace orv
