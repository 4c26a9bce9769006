// G/L transactions: converting an old .GLT of n records (batches of four, both sides
// each, now and then a deleted record or a missing day), against copying the same file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "common/bcd_encode.h"
#include "common/layout.h"
#include "convert/converters.h"
#include "convert/gl/gl_layouts.h"
#include "tests/support/test_run.h"

namespace orv {
namespace {

// Writes the old file record by record, so that making it costs no memory of its size.
void WriteOldGlt(const std::filesystem::path& path, std::int64_t records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint8_t> r(OldGlt::kSize, 0);
  for (int h = 0; h < kOldGltHeaders; ++h)
    out.write(reinterpret_cast<const char*>(r.data()), OldGlt::kSize);
  for (std::int64_t i = 0; i < records; ++i) {
    std::fill(r.begin(), r.end(), 0);
    std::uint8_t* p = r.data();
    rec::SetInt16(p, OldGlt::DELETED, i % 97 == 50 ? 1 : 0);
    rec::SetInt16(p, OldGlt::YEAR, 88);
    rec::SetInt16(p, OldGlt::MONTH, static_cast<std::int16_t>(1 + i % 12));
    rec::SetInt16(p, OldGlt::DAY, static_cast<std::int16_t>(i % 53 == 7 ? 0 : 1 + i % 28));
    rec::SetByte(p, OldGlt::BATCH_MARK, i % 4 == 0 ? 'A' : 'B');
    rec::SetByte(p, OldGlt::SOURCE, "GPRYX"[i % 5]);
    rec::SetText(p, OldGlt::DESCRIPTION, "MONTHLY SALES AND RECEIPTS");
    rec::SetText(p, OldGlt::REF_CODE, "inv");
    const Bcd10Bytes amount = EncodeBcdCents(100 + (i * 7919) % 9999999);
    rec::SetText(p, OldGlt::DR_TEXT, "A/R");
    rec::SetInt16(p, OldGlt::DR_ACCOUNT, 1100);
    std::copy(amount.begin(), amount.end(), rec::Bytes(p, OldGlt::DR_AMOUNT));
    rec::SetText(p, OldGlt::CR_TEXT, "SALES");
    rec::SetInt16(p, OldGlt::CR_ACCOUNT, 4000);
    std::copy(amount.begin(), amount.end(), rec::Bytes(p, OldGlt::CR_AMOUNT));
    out.write(reinterpret_cast<const char*>(p), OldGlt::kSize);
  }
}

void BM_ConvertGlTransactions(benchmark::State& state) {
  testing::TestRun t;
  t.run.DataSetName = "ACME";
  const std::filesystem::path master = t.dir / "MASTER.DAT";
  WriteOldGlt(master, state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(t.dir / "ACME.OLD");
    std::filesystem::copy_file(master, t.dir / "ACME.GLT",
                               std::filesystem::copy_options::overwrite_existing);
    t.m.screen.GotoXY(1, 9);
    state.ResumeTiming();
    ConvertGlTransactions(t.run);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(master)));
}
BENCHMARK(BM_ConvertGlTransactions)->Arg(200'000)->Arg(800'000)->Unit(benchmark::kMillisecond);

// The same file copied, as cp would: the floor for any pass over it.
void BM_CopyGltFile(benchmark::State& state) {
  testing::ScratchDir dir;
  const std::filesystem::path master = dir / "MASTER.DAT";
  WriteOldGlt(master, state.range(0));
  for (auto _ : state) {
    std::filesystem::copy_file(master, dir / "COPY.DAT",
                               std::filesystem::copy_options::overwrite_existing);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(master)));
}
BENCHMARK(BM_CopyGltFile)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orv
