// The number routines one call at a time, each next to its reference (the routines as they
// were before the integer fast paths, common/number_reference.h), on operands like those of
// the sample data sets: amounts of up to 10^8 with two decimals (a third of them 0, as many
// payroll fields are), whole numbers of cents, and the texts of dates, employee numbers and
// amounts. /0 is the reference, /1 the routine the programs use.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/bcd.h"
#include "common/bcd_encode.h"
#include "common/numtext.h"
#include "common/real6.h"
#include "support/number_reference.h"

namespace orv {
namespace {

constexpr std::size_t kOperands = 4096;  // a power of two, cycled through

std::int64_t SampleCents(std::mt19937_64& gen) {
  switch (gen() % 6) {
    case 0:
    case 1:
      return 0;
    case 2:
      return static_cast<std::int64_t>(gen() % 100'000);  // up to 1,000.00
    case 3:
      return static_cast<std::int64_t>(gen() % 10'000'000) * ((gen() & 1) ? 1 : -1);
    case 4:
      return static_cast<std::int64_t>(gen() % 1000) * 100;  // whole currency units
    default:
      return static_cast<std::int64_t>(gen() % 10'000'000'000);  // up to 10^8
  }
}

std::vector<Bcd10Bytes> BcdAmounts() {
  std::mt19937_64 gen(42);
  std::vector<Bcd10Bytes> v;
  for (std::size_t i = 0; i < kOperands; ++i) v.push_back(EncodeBcdCents(SampleCents(gen)));
  return v;
}

// Whole numbers of cents as Real6 (what the payroll totals hold).
std::vector<Real6> CentValues() {
  std::mt19937_64 gen(43);
  std::vector<Real6> v;
  for (std::size_t i = 0; i < kOperands; ++i)
    v.push_back(Real6::FromDouble(static_cast<double>(SampleCents(gen))));
  return v;
}

// Amounts in currency units, as BcdToReal gives them.
std::vector<Real6> AmountValues() {
  std::vector<Real6> v;
  for (const Bcd10Bytes& b : BcdAmounts()) v.push_back(BcdToReal(b.data()));
  return v;
}

std::vector<std::string> AmountTexts() {
  std::mt19937_64 gen(44);
  std::vector<std::string> v;
  for (std::size_t i = 0; i < kOperands; ++i) {
    switch (gen() % 3) {
      case 0:
        v.push_back(std::to_string(gen() % 32));  // a day or a month of a text date
        break;
      case 1:
        v.push_back(std::to_string(gen() % 100000));  // an employee number
        break;
      default:
        v.push_back(std::to_string(gen() % 100000) + "." + std::to_string(10 + gen() % 90));
    }
  }
  return v;
}

bool Reference(const benchmark::State& state) { return state.range(0) == 0; }

// Where each result goes: a Real6 into the bytes of a record, as a converter writes it.
struct Sink {
  std::uint8_t bytes[6 * kOperands] = {};
  void Put(std::size_t k, const Real6& r) { r.ToBytes(bytes + 6 * k); }
  template <typename T>
  void Put(std::size_t, const T& v) {
    benchmark::DoNotOptimize(v);
  }
  ~Sink() { benchmark::DoNotOptimize(bytes); }
};

// Runs the reference or the routine (by the benchmark's argument) on operand after operand.
template <typename Ref, typename Cur>
void Each(benchmark::State& state, Ref ref, Cur cur) {
  const bool use_ref = Reference(state);
  Sink out;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ & (kOperands - 1);
    if (use_ref) {
      out.Put(k, ref(k));
    } else {
      out.Put(k, cur(k));
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// The second operand of a pair: another of the same kind.
std::size_t Other(std::size_t k) { return (k * 7 + 1) & (kOperands - 1); }

void BM_BcdToReal(benchmark::State& state) {
  const auto in = BcdAmounts();
  Each(
      state, [&](std::size_t k) { return reference::BcdToReal(in[k].data()); },
      [&](std::size_t k) { return BcdToReal(in[k].data()); });
}
BENCHMARK(BM_BcdToReal)->Arg(0)->Arg(1);

// An amount field of an old record into cents, as every converter does it.
void BM_BcdToCents(benchmark::State& state) {
  const auto in = BcdAmounts();
  Each(
      state, [&](std::size_t k) { return reference::ToCents(reference::BcdToReal(in[k].data())); },
      [&](std::size_t k) { return BcdToCents(in[k].data()); });
}
BENCHMARK(BM_BcdToCents)->Arg(0)->Arg(1);

void BM_AddCents(benchmark::State& state) {
  const auto v = CentValues();
  Each(
      state, [&](std::size_t k) { return reference::Add(v[k], v[Other(k)]); },
      [&](std::size_t k) { return v[k] + v[Other(k)]; });
}
BENCHMARK(BM_AddCents)->Arg(0)->Arg(1);

void BM_SubtractCents(benchmark::State& state) {
  const auto v = CentValues();
  Each(
      state, [&](std::size_t k) { return reference::Subtract(v[k], v[Other(k)]); },
      [&](std::size_t k) { return v[k] - v[Other(k)]; });
}
BENCHMARK(BM_SubtractCents)->Arg(0)->Arg(1);

void BM_AddAmounts(benchmark::State& state) {
  const auto v = AmountValues();
  Each(
      state, [&](std::size_t k) { return reference::Add(v[k], v[Other(k)]); },
      [&](std::size_t k) { return v[k] + v[Other(k)]; });
}
BENCHMARK(BM_AddAmounts)->Arg(0)->Arg(1);

void BM_Multiply(benchmark::State& state) {
  const auto v = AmountValues();
  Each(
      state, [&](std::size_t k) { return reference::Multiply(v[k], v[Other(k)]); },
      [&](std::size_t k) { return v[k] * v[Other(k)]; });
}
BENCHMARK(BM_Multiply)->Arg(0)->Arg(1);

void BM_Divide(benchmark::State& state) {
  auto v = AmountValues();
  for (Real6& x : v)
    if (x.IsZero()) x = Real6::FromDouble(3);
  Each(
      state, [&](std::size_t k) { return reference::Divide(v[k], v[Other(k)]); },
      [&](std::size_t k) { return v[k] / v[Other(k)]; });
}
BENCHMARK(BM_Divide)->Arg(0)->Arg(1);

void BM_Compare(benchmark::State& state) {
  const auto v = AmountValues();
  Each(
      state,
      [&](std::size_t k) { return reference::ToDouble(v[k]) > reference::ToDouble(v[Other(k)]); },
      [&](std::size_t k) { return v[k] > v[Other(k)]; });
}
BENCHMARK(BM_Compare)->Arg(0)->Arg(1);

void BM_ToCents(benchmark::State& state) {
  const auto v = AmountValues();
  Each(
      state, [&](std::size_t k) { return reference::ToCents(v[k]); },
      [&](std::size_t k) { return ToCents(v[k]); });
}
BENCHMARK(BM_ToCents)->Arg(0)->Arg(1);

void BM_CentsToAmount(benchmark::State& state) {
  const auto v = CentValues();
  Each(
      state, [&](std::size_t k) { return reference::CentsToAmount(v[k]); },
      [&](std::size_t k) { return CentsToAmount(v[k]); });
}
BENCHMARK(BM_CentsToAmount)->Arg(0)->Arg(1);

void BM_TextToAmount(benchmark::State& state) {
  const auto t = AmountTexts();
  Each(
      state, [&](std::size_t k) { return reference::TextToAmount(t[k]); },
      [&](std::size_t k) { return TextToAmount(t[k]); });
}
BENCHMARK(BM_TextToAmount)->Arg(0)->Arg(1);

void BM_TextToWhole(benchmark::State& state) {
  const auto t = AmountTexts();
  Each(
      state, [&](std::size_t k) { return reference::TextToWhole(t[k]); },
      [&](std::size_t k) { return TextToWhole(t[k]); });
}
BENCHMARK(BM_TextToWhole)->Arg(0)->Arg(1);

}  // namespace
}  // namespace orv
