#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/runtime_fixture.h"
#include "common/startup.h"
#include "convert/driver.h"
#include "convert/end_of_run.h"

namespace orv {
namespace {

using testing::Bytes;
using Rig = testing::Rig<Run>;

const std::vector<std::string> kLeftovers = {"ACME.CUS", "ACME.APK", "ACME.PRK", "ACME.EMP",
                                             "ACME.TAX", "ACME.APV", "ACME.CHR", "ACME.OLD",
                                             "ACME.BAK", "ORV.TMP"};

void WriteLeftovers(const Rig& r) {
  for (const std::string& name : kLeftovers) r.dir.Write(name, Bytes{0x11, 0x22});
}

void ExpectEmptyFiles(const Rig& r, const std::string& base) {
  for (auto [ext, size] : {std::pair{".GLR", 69}, {".APR", 200}, {".ARR", 200}, {".CKF", 108}})
    EXPECT_EQ(r.dir.Read(base + ext), Bytes(static_cast<std::size_t>(size), 0)) << base + ext;
}

TEST(EndOfRun, DeletesTheLeftoversAndCreatesTheFourEmptyFiles) {
  Rig r;
  r.rt.DataSetName = "ACME";
  WriteLeftovers(r);
  r.dir.Write("ACME.GLA", Bytes{1, 2, 3});  // a new file of the set stays
  r.dir.Write("OTHER.CUS", Bytes{4});       // another set's file stays
  r.dir.Write("ORV3.TMP", Bytes{5});        // a marker with a parameter is not this run's
  for (const char* ext : {".CUS", ".PRK", ".EMP", ".TAX", ".APV", ".CHR"})
    r.rt.Outcomes.Tell(ext, {});
  EndOfRun(r.rt);
  EXPECT_EQ(r.dir.Files(), (std::vector<std::string>{"ACME.APR", "ACME.ARR", "ACME.CKF", "ACME.GLA",
                                                     "ACME.GLR", "ORV3.TMP", "OTHER.CUS"}));
  ExpectEmptyFiles(r, "ACME");
  EXPECT_FALSE(r.rt.AbortFlag);
  EXPECT_EQ(r.con.Appearances(testing::ShowsAnyError), 0);
}

TEST(EndOfRun, KeepsTheOldFilesWhoseConversionDidNotFinishCleanly) {
  Rig r;
  r.rt.DataSetName = "ACME";
  WriteLeftovers(r);
  for (const char* ext : {".CUS", ".PRK", ".TAX", ".APV"}) r.rt.Outcomes.Tell(ext, {});
  // The employees and the chart were not converted cleanly, and .OLD holds a failed
  // file's only copy.
  r.rt.Outcomes.Tell(".EMP", {doserr::kFileNotFound, "ACME.PRA"});
  r.rt.Outcomes.Tell(".CHR", {100, "ACME.CHR"});
  r.rt.Outcomes.old_holds_unconverted = true;
  EndOfRun(r.rt);
  EXPECT_EQ(r.dir.Files(), (std::vector<std::string>{"ACME.APR", "ACME.ARR", "ACME.CHR", "ACME.CKF",
                                                     "ACME.EMP", "ACME.GLR", "ACME.OLD"}));
  EXPECT_EQ(r.dir.Read("ACME.EMP"), (Bytes{0x11, 0x22}));
}

TEST(EndOfRun, WithAbortFlagSetNothingIsDeletedOrCreated) {
  Rig r;
  r.rt.DataSetName = "ACME";
  WriteLeftovers(r);
  const std::vector<std::string> before = r.dir.Files();
  r.rt.AbortFlag = true;
  EndOfRun(r.rt);
  EXPECT_EQ(r.dir.Files(), before);
  EXPECT_EQ(r.dir.Read("ORV.TMP"), (Bytes{0x11, 0x22}));
  EXPECT_TRUE(r.rt.AbortFlag);
}

TEST(EndOfRun, AnEmptyDataSetNameWorksOnTheExtensionsAlone) {
  Rig r;
  r.dir.Write(".OLD", Bytes{1});
  r.dir.Write("ACME.OLD", Bytes{1});
  EndOfRun(r.rt);
  EXPECT_EQ(r.dir.Files(), (std::vector<std::string>{".APR", ".ARR", ".CKF", ".GLR", "ACME.OLD"}));
  ExpectEmptyFiles(r, "");
}

TEST(EndOfRun, TheStartUpMarkerIsRemoved) {
  Rig r;
  r.rt.DataSetName = "ACME";
  StartUp(r.rt);
  ASSERT_TRUE(r.dir.Exists("ORV.TMP"));
  EndOfRun(r.rt);
  EXPECT_FALSE(r.dir.Exists("ORV.TMP"));
  ExpectEmptyFiles(r, "ACME");
}

// A failed delete of the marker stays pending and is reported by the check after the
// create of .GLR, which then counts as failed; the other three are still made.
TEST(EndOfRun, AFailedMarkerDeleteIsReportedAtTheFirstCreate) {
  Rig r;
  r.rt.DataSetName = "ACME";
  r.dir.Write("ORV.TMP", Bytes{9});
  ::chmod((r.dir / "ORV.TMP").c_str(), 0444);  // read-only: DOS refuses the delete
  r.con.Press(key::ForChar('x'), 20'000);
  EndOfRun(r.rt);
  EXPECT_EQ(r.con.Appearances(
                [](const Screen& s) { return testing::ShowsError(s, "File access denied"); }),
            1);
  EXPECT_EQ(r.con.Appearances(testing::ShowsAnyError), 1);
  EXPECT_EQ(r.con.Appearances(testing::ShowsAcknowledgement), 1);
  EXPECT_EQ(r.dir.Files(),
            (std::vector<std::string>{"ACME.APR", "ACME.ARR", "ACME.CKF", "ORV.TMP"}));
  EXPECT_FALSE(r.rt.AbortFlag);
}

TEST(EndOfRun, AFailedCreateSkipsItsCloseAndTheRunGoesOn) {
  struct Case {
    const char* file;
    bool abort_after;
  };
  for (const Case c : {Case{"ACME.APR", false}, Case{"ACME.CKF", true}}) {
    SCOPED_TRACE(c.file);
    Rig r;
    r.rt.DataSetName = "ACME";
    r.dos.InjectFault({0, c.file, doserr::kWriteProtect, critical::kWriteProtect});
    r.con.Press(key::ForChar('x'), 20'000);
    EndOfRun(r.rt);
    EXPECT_EQ(r.con.Appearances(
                  [](const Screen& s) { return testing::ShowsError(s, "Write-protected disk"); }),
              1);
    EXPECT_EQ(r.con.Appearances(testing::ShowsAnyError), 1);
    EXPECT_FALSE(r.dir.Exists(c.file));
    std::vector<std::string> files = r.dir.Files();
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(r.rt.AbortFlag, c.abort_after);  // cleared after each file but the last
  }
}

// The whole run, with leftovers that no converter reads: the directory ends up with
// exactly the four empty files beside what does not belong to the set.
TEST(EndOfRun, AfterACompleteRunTheDirectoryHoldsExactlyWhatTheEndOfTheRunSays) {
  Rig r;
  for (const char* name : {"ACME.APK", "ACME.OLD", "ACME.BAK", "ACME.USE", "ORV.TMP"})
    r.dir.Write(name, Bytes{7});
  r.dir.Write("README.TXT", Bytes{8});
  r.con.discard_drops_script = false;  // the name is typed ahead, as from a pipe
  r.con.Type("ACME\n");
  ConversionRun(r.rt);
  EXPECT_EQ(r.dir.Files(), (std::vector<std::string>{"ACME.APR", "ACME.ARR", "ACME.CKF", "ACME.GLR",
                                                     "ACME.orv-backup", "README.TXT"}));
  ExpectEmptyFiles(r, "ACME");
}

}  // namespace
}  // namespace orv
