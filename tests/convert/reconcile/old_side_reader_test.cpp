// The old side of a run's report read while the converters work: taken at the end it
// gives the report a reconciliation made then gives, byte for byte, also when the old
// files changed after the reading began (it is then read again); a stopped reading is
// never mistaken for a whole one, and a reader that goes leaves no thread behind.
#include "convert/reconcile/old_side_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>

#include "convert/reconcile/report.h"
#include "support/converted_set.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

std::string ReportOf(const reconcile::ReconcileResult& r) {
  std::string both;
  for (const reconcile::Format format : {reconcile::Format::Text, reconcile::Format::Json}) {
    std::ostringstream out;
    reconcile::PrintReport(r, format, out);
    both += out.str();
  }
  return both;
}

const ConvertedSet& Sample() {
  static ConvertedSet s;
  static const bool made = (s.MakeAndConvert({"--scale", "40"}, "yy"), true);
  (void)made;
  return s;
}

// The old files as the backup holds them: copies that keep the times of the originals,
// which were last written well before the run.
void CopyAsTheBackupDoes(const ScratchDir& from, const ScratchDir& to) {
  CopyFiles(from, to);
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& name : to.Files()) fs::last_write_time(to / name, long_ago);
}

TEST(OldSideReader, TakenAtTheEndGivesTheReportOfTheOldFilesAsTheyAreThen) {
  const ConvertedSet& s = Sample();
  ASSERT_FALSE(s.written.empty());
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> change;
    bool ahead;  // the reading made ahead is used
  };
  const Case cases[] = {
      {"nothing changed", [](const ScratchDir&) {}, true},
      {"a record rewritten in place",
       [](const ScratchDir& d) {
         Bytes b = d.Read("ACME.GLT");
         b[b.size() / 2] ^= 1;
         d.Write("ACME.GLT", b);
       },
       false},
      {"a file cut short",
       [](const ScratchDir& d) {
         Bytes b = d.Read("ACME.APT");
         b.resize(b.size() / 2);
         d.Write("ACME.APT", b);
       },
       false},
      {"a file removed", [](const ScratchDir& d) { fs::remove(d / "ACME.CUS"); }, false},
      {"a file added", [](const ScratchDir& d) { d.Write("ACME.USE", Bytes(10, 1)); }, false},
      {"a file put in another's place",
       [](const ScratchDir& d) {
         d.Write("other", d.Read("ACME.ART"));
         fs::rename(d / "other", d / "ACME.ART");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir old;
    CopyAsTheBackupDoes(s.old_files, old);
    reconcile::OldSideReader reader(old.path(), "ACME");
    c.change(old);
    const reconcile::ReconcileResult r = reconcile::Assemble(
        reader.Take(), reconcile::ReadNewSideOfRun(s.set.path(), "ACME", s.written));
    EXPECT_EQ(reader.UsedAhead(), c.ahead);
    EXPECT_EQ(ReportOf(r),
              ReportOf(reconcile::Reconcile(old.path(), s.set.path(), "ACME", s.written)));
  }
}

TEST(OldSideReader, AStoppedReadingIsNeverTakenForAWholeOne) {
  const ConvertedSet& s = Sample();
  std::stop_source stop;
  stop.request_stop();
  const reconcile::OldSide old =
      reconcile::ReadOldSide(s.old_files.path(), "ACME", stop.get_token());
  EXPECT_FALSE(old.report.AllRead());
  for (const reconcile::FileReport& f : old.report.files) {
    SCOPED_TRACE(f.name);
    EXPECT_FALSE(f.counted);
  }

  // A reader that goes untaken, as at the end of a run that failed: its threads go with it.
  const long before = ThreadCount();
  for (int i = 0; i < 20; ++i) {
    ScratchDir old_files;
    CopyFiles(s.old_files, old_files);
    reconcile::OldSideReader reader(old_files.path(), "ACME");
  }
  EXPECT_EQ(ThreadCount(), before);
}

}  // namespace
}  // namespace orv::testing
