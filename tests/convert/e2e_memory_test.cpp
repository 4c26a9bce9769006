// The built convert when memory runs out: the run ends as not done with one line that
// says so and what to do next, never as a crash, and the retry ends exactly as a clean
// run. Under a memory limit, and with an allocation failing at moments spread over a run.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/dir_snapshot.h"
#include "support/run_program.h"
#include "support/test_run.h"

namespace orv::testing {
namespace {

// The clean conversion of the sample set: the files it leaves.
Snapshot CleanlyConverted(const Snapshot& old) {
  ScratchDir d;
  WriteFiles(d.path(), old);
  const ProgramRun clean = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
  EXPECT_EQ(clean.exit_code, 0) << clean.out;
  return TopFiles(d.path());
}

// What a run that ran short of memory must have done, and the retry after it.
void ExpectFailedOrDoneAndTheRetryExact(const ProgramRun& run, const ScratchDir& d,
                                        const Snapshot& converted) {
  // 0: the run got what it needed after all; 1: not done, said in a line.
  ASSERT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.exit_code << "\n" << run.out;
  if (run.exit_code == 1) {
    EXPECT_NE(run.out.find("convert: "), std::string::npos) << run.out;
  }
  const ProgramRun retry = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
  // Done, or already done by the run before.
  EXPECT_TRUE(retry.exit_code == 0 || retry.exit_code == 2) << retry.out;
  if (retry.exit_code == 2) {
    EXPECT_NE(retry.out.find("ACME was converted on"), std::string::npos) << retry.out;
  }
  EXPECT_EQ(TopFiles(d.path()), converted);
}

TEST(ConvertOutOfMemory, UnderAMemoryLimitTheRunFailsInALineOrEndsAndTheRetryEndsExact) {
  if (kBuiltWithSanitizer) GTEST_SKIP() << "the sanitizer's memory exceeds any limit";
  const Snapshot old = SampleSet();
  const Snapshot converted = CleanlyConverted(old);
  int failed = 0;
  // From little (no thread to be had: the run goes on alone) to enough.
  for (const int kb : {32000, 40000, 48000, 56000, 64000, 72000, 200000}) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kb));
    ScratchDir d;
    WriteFiles(d.path(), old);
    const ProgramRun run = RunBuilt(
        "/bin/sh",
        {"-c", "ulimit -v " + std::to_string(kb) + " && exec \"$0\"", BuiltProgram("convert")},
        d.path(), "ACME\n");
    if (run.exit_code == 1) ++failed;
    ExpectFailedOrDoneAndTheRetryExact(run, d, converted);
  }
  std::printf("memory limits: %d of 7 runs ended as not done\n", failed);
}

#ifdef ORV_FAILING_NEW
TEST(ConvertOutOfMemory, AnAllocationFailingAnywhereEndsTheRunAtItsNextSafePoint) {
  if (kBuiltWithSanitizer) GTEST_SKIP() << "the sanitizer must be the first library loaded";
  const Snapshot old = SampleSet();
  const Snapshot converted = CleanlyConverted(old);
  // How many allocations a program makes: with --version (what comes before its main
  // among them, out of its reach), and a whole run.
  ScratchDir counted;
  WriteFiles(counted.path(), old);
  const long start = AllocationsOf(BuiltProgram("convert"), {"--version"}, counted.path(), "") + 1;
  const long total = AllocationsOf(BuiltProgram("convert"), {}, counted.path(), "ACME\n");
  ASSERT_GT(total, start + 100);
  constexpr int kMoments = 30;
  int before_backup = 0, in_progress = 0;
  for (int i = 0; i < kMoments; ++i) {
    const long nth = start + (total - start) * i / kMoments;
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(total) + " fails");
    ScratchDir d;
    WriteFiles(d.path(), old);
    const ProgramRun run =
        RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n", FailingNew(nth));
    if (run.exit_code == 1 && run.out.find("convert: out of memory") != std::string::npos) {
      if (run.out.find("convert: out of memory; run convert again to put ACME back from "
                       "ACME.orv-backup and convert it afresh, or convert --restore ACME") !=
          std::string::npos)
        ++in_progress;
      else
        ++before_backup;
    }
    ExpectFailedOrDoneAndTheRetryExact(run, d, converted);
  }
  // The moments reach into the conversion itself, where the set is put back by the retry.
  EXPECT_GT(in_progress, 0);
  EXPECT_GT(before_backup, 0);
  std::printf("failing allocations: %d before the backup, %d with the set in progress, of %d\n",
              before_backup, in_progress, kMoments);
}
#endif

}  // namespace
}  // namespace orv::testing
