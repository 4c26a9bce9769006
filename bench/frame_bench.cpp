// The converter frame with a trivial mapping: how the frame's own cost (buffered reads
// and writes, the count on the screen) scales with the number of records.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "convert/config_convert.h"
#include "convert/frame.h"
#include "tests/support/test_run.h"

namespace orv {
namespace {

// Times RunFrame over a file built once in memory and written afresh before each pass, with a
// mapping that only copies bytes, so that the frame's own work dominates the result.
void BM_FrameTrivialMapping(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  testing::TestRun t;
  t.run.DataSetName = "ACME";
  // The two extra records are the headers that skip_headers passes over, so 1000 records give 1002
  // * 86 = 86172 bytes.
  testing::Bytes old(static_cast<std::size_t>(records + 2) * 86, 0);
  // Starts past the headers; the cast keeps the low eight bits of the offset, so the first record
  // gets 172 and the second 258 - 256 = 2.
  for (std::size_t i = 2 * 86; i < old.size(); i += 86) old[i + 10] = static_cast<std::uint8_t>(i);
  static constexpr FrameSetup kSetup{.title = "CONVERT G/L TRANSACTION:",
                                     .old_ext = ".GLT",
                                     .old_size = 86,
                                     .new_ext = ".GLT",
                                     .new_size = 69,
                                     .handling = OldFileHandling::kRenameToOld,
                                     .clear_old = true,
                                     .skip_headers = 2,
                                     .zero_header = true,
                                     .count = CountDisplay::kAfterRead,
                                     .skip_deleted = true};
  ConverterHooks hooks;
  // Keeps the first 69 of the 86 old bytes and drops the last 17; the hook itself must call Write.
  hooks.map = [](Frame& f) {
    std::copy_n(f.old_rec.begin(), 69, f.new_rec.begin());
    f.Write();
  };
  for (auto _ : state) {
    // Restoring the input stays untimed: a pass renames or replaces ACME.GLT, and the last pass's
    // ACME.OLD must be gone.
    state.PauseTiming();
    t.dir.Write("ACME.GLT", old);
    std::filesystem::remove(t.dir / "ACME.OLD");
    t.m.screen.GotoXY(1, 9);
    state.ResumeTiming();
    if (!RunFrame(t.run, kSetup, hooks).Ok()) state.SkipWithError("the conversion failed");
  }
  // Items leave out the two headers, while the bytes below include them.
  state.SetItemsProcessed(state.iterations() * records);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(old.size()));
}
BENCHMARK(BM_FrameTrivialMapping)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// Times one small file of fixed size, two all-zero records, hence no size argument and a result in
// microseconds.
void BM_ConfigurationFile(benchmark::State& state) {
  testing::TestRun t;
  t.run.DataSetName = "ACME";
  testing::Bytes old(OldCnf::kSize * 2, 0);
  for (auto _ : state) {
    state.PauseTiming();
    t.dir.Write("ACME.CNF", old);
    std::filesystem::remove(t.dir / "ACME.OLD");
    t.m.screen.GotoXY(1, 9);
    state.ResumeTiming();
    ConvertConfiguration(t.run);
  }
}
BENCHMARK(BM_ConfigurationFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orv
