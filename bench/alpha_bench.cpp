// Alphabetic vendor and customer numbers: the cost of giving n numbers one after the
// other when every name shares one prefix (each new number clashes with all earlier
// ones, and past the 43 letter variants the numbered keys are searched), against
// names that rarely clash; and a whole vendor file of 2000 such vendors.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/layout.h"
#include "convert/ap/ap_layouts.h"
#include "convert/converters.h"
#include "convert/number_map.h"
#include "tests/support/test_run.h"

namespace orv {
namespace {

void GiveNumbers(Run& run, const std::vector<std::string>& names) {
  ClearNumberMapEntries(run);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string k = MakeAlphaNumber(run, names[i], "");
    AddNumberMapEntry(run, static_cast<std::int16_t>(i + 1), k);
  }
}

void BM_AlphaNumbersOnePrefix(benchmark::State& state) {
  testing::TestRun t;
  const std::vector<std::string> names(static_cast<std::size_t>(state.range(0)), "Smith Supply");
  for (auto _ : state) {
    GiveNumbers(t.run, names);
    benchmark::DoNotOptimize(t.run.NumberMap.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AlphaNumbersOnePrefix)->Arg(43)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_AlphaNumbersDistinctNames(benchmark::State& state) {
  testing::TestRun t;
  std::vector<std::string> names;
  for (int i = 0; i < state.range(0); ++i) {
    std::string n = "V";
    for (int v = i; v > 0 || n.size() == 1; v /= 26) n += static_cast<char>('A' + v % 26);
    names.push_back(n + " Trading");
  }
  for (auto _ : state) {
    GiveNumbers(t.run, names);
    benchmark::DoNotOptimize(t.run.NumberMap.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AlphaNumbersDistinctNames)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_VendorFileOnePrefix(benchmark::State& state) {
  testing::TestRun t;
  t.run.DataSetName = "ACME";
  t.run.AlphaNumbers = true;
  const auto vendors = static_cast<std::size_t>(state.range(0));
  testing::Bytes old((vendors + 1) * OldApv::kSize, 0);
  for (std::size_t i = 1; i <= vendors; ++i) {
    std::uint8_t* r = old.data() + i * OldApv::kSize;
    rec::SetInt16(r, OldApv::VENDOR_NO, static_cast<std::int16_t>(i));
    rec::SetText(r, OldApv::NAME, "Smith Supply Company");
    rec::SetText(r, OldApv::SORT_NAME, "Smith Supply");
  }
  t.dir.Write("ACME.APV", old);
  for (auto _ : state) {
    t.m.screen.GotoXY(1, 9);
    ConvertVendors(t.run);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VendorFileOnePrefix)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orv
