#include "convert/frame.h"

#include <gtest/gtest.h>

#include "common/guarded_io.h"
#include "support/test_run.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::TestRun;

// A converter with a trivial mapping: every live 4-byte old record becomes one
// 3-byte new record holding its second to fourth bytes.
constexpr FrameSetup kSetup{
    .title = "CONVERT TEST:",
    .old_ext = ".TST",
    .old_size = 4,
    .new_ext = ".TST",
    .new_size = 3,
    .handling = OldFileHandling::kRenameToOld,
    .clear_old = true,
    .skip_headers = 2,
    .zero_header = true,
    .count = CountDisplay::kAfterRead,
    .skip_deleted = true,
};

ConverterHooks CopyHooks(int* posts) {
  ConverterHooks h;
  h.map = [](Frame& f) {
    std::copy(f.old_rec.begin() + 1, f.old_rec.end(), f.new_rec.begin());
    f.Write();
  };
  h.post = [posts](Frame&) { ++*posts; };
  return h;
}

TEST(ConverterFrame, HeadersSkippedDeletedCountedPartialRecordLeftOut) {
  TestRun t;
  t.run.DataSetName = "ACME";
  t.dir.Write("ACME.OLD", Bytes{9});      // cleared first
  Bytes old = {1, 1, 1,  1,  2, 2, 2, 2,  // two header records
               0, 0, 10, 11,              // live
               1, 0, 20, 21,              // deleted: Int16 at 0 is 1
               0, 0, 30, 31,              // live
               7, 7};                     // a trailing partial record
  t.dir.Write("ACME.TST", old);
  t.m.screen.GotoXY(1, 9);
  int posts = 0;
  EXPECT_EQ(RunFrame(t.run, kSetup, CopyHooks(&posts)), Outcome{});
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(t.dir.Read("ACME.TST"), (Bytes{0, 0, 0, 0, 10, 11, 0, 30, 31}));
  EXPECT_EQ(t.dir.Read("ACME.OLD"), old);
  EXPECT_EQ(t.m.screen.RowText(9).substr(0, 14), "CONVERT TEST:3");  // deleted records count
  EXPECT_EQ(t.m.screen.WhereY(), 10);  // the line break after the converter
  EXPECT_EQ(t.dos.IoResult(), 0);
}

TEST(ConverterFrame, OnlyHeadersGiveRecordZeroOnly) {
  TestRun t;
  t.run.DataSetName = "ACME";
  t.dir.Write("ACME.TST", Bytes(8, 5));
  int posts = 0;
  EXPECT_TRUE(RunFrame(t.run, kSetup, CopyHooks(&posts)).Ok());
  EXPECT_EQ(t.dir.Read("ACME.TST"), Bytes(3, 0));
}

TEST(ConverterFrame, FewerHeadersThanSkippedLeaveADiskReadErrorForTheNextCheck) {
  TestRun t;
  t.run.DataSetName = "ACME";
  t.dir.Write("ACME.TST", Bytes(4, 5));  // one header record of two
  int posts = 0;
  // The frame's outcome names the failure it leaves pending.
  EXPECT_EQ(RunFrame(t.run, kSetup, CopyHooks(&posts)),
            (Outcome{doserr::kDiskReadError, "ACME.OLD"}));
  EXPECT_EQ(t.dos.PendingResult(), doserr::kDiskReadError);
  // The old data is intact in .OLD whatever happened to the new file.
  EXPECT_EQ(t.dir.Read("ACME.OLD"), Bytes(4, 5));
}

TEST(ConverterFrame, CountAfterWriteIgnoresSkippedRecordsAndNewNameKeepsTheOldFile) {
  TestRun t;
  t.run.DataSetName = "ACME";
  FrameSetup setup = kSetup;
  setup.handling = OldFileHandling::kNewName;
  setup.new_ext = ".NEW";
  setup.skip_headers = 1;
  setup.count = CountDisplay::kAfterWrite;
  setup.count_start = 2;
  Bytes old = {9, 9, 9, 9, 0, 0, 1, 2, 0, 0, 3, 4, 5, 0, 5, 6};
  t.dir.Write("ACME.TST", old);
  int posts = 0;
  t.m.screen.GotoXY(1, 1);
  EXPECT_TRUE(RunFrame(t.run, setup, CopyHooks(&posts)).Ok());
  EXPECT_EQ(t.dir.Read("ACME.TST"), old);
  EXPECT_EQ(t.dir.Read("ACME.NEW"), (Bytes{0, 0, 0, 0, 1, 2, 0, 3, 4}));
  EXPECT_EQ(t.m.screen.RowText(1).substr(0, 14),
            "CONVERT TEST:4");  // 2 + two written; the third was deleted
  EXPECT_FALSE(t.dir.Exists("ACME.OLD"));
}

TEST(ConverterFrame, RenameOntoAnExistingOldFailsAndTruncatesNothing) {
  TestRun t;
  t.run.DataSetName = "ACME";
  FrameSetup setup = kSetup;
  setup.clear_old = false;
  Bytes old = {1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 10, 11};
  t.dir.Write("ACME.TST", old);
  t.dir.Write("ACME.OLD", Bytes{42});
  int posts = 0;
  EXPECT_EQ(RunFrame(t.run, setup, CopyHooks(&posts)).code, doserr::kAccessDenied);
  EXPECT_EQ(t.dos.IoResult(), doserr::kAccessDenied);
  EXPECT_EQ(t.dir.Read("ACME.TST"), old);
  EXPECT_EQ(t.dir.Read("ACME.OLD"), Bytes{42});
}

// An error the post-steps report is the frame's outcome, with the code and file the
// message gave, though nothing is left pending; neither an error reported before the
// frame nor a later one of its own counts instead.
TEST(ConverterFrame, TheOutcomeIsTheFirstErrorReportedWhileItRan) {
  TestRun t;
  t.run.DataSetName = "ACME";
  t.run.FirstReportedCode = doserr::kFileNotFound;  // an earlier report of the run
  t.dir.Write("ACME.TST", Bytes(8, 5));
  t.dos.InjectFault({0, "ACME.HD1", doserr::kWriteProtect, critical::kWriteProtect});
  t.dos.InjectFault({0, "ACME.HD2", doserr::kDiskWriteError});
  t.con.Press(key::ForChar('x'), 20'000);
  t.con.Press(key::ForChar('x'), 40'000);
  ConverterHooks hooks = CopyHooks(nullptr);
  hooks.post = [](Frame& f) {
    const Bytes header(3, 1);
    RewriteHeader(f.run, "ACME.HD1", 3, header.data());
    RewriteHeader(f.run, "ACME.HD2", 3, header.data());
  };
  const Outcome outcome = RunFrame(t.run, kSetup, hooks);
  EXPECT_EQ(outcome, (Outcome{13 * 256 + doserr::kWriteProtect, "ACME.HD1"}));
  EXPECT_EQ(t.dos.PendingResult(), 0);
  EXPECT_EQ(t.run.FirstReportedCode, doserr::kFileNotFound);
  EXPECT_EQ(t.run.ReportsTo, nullptr);  // the frame's watch is gone with it
}

}  // namespace
}  // namespace orv
