// Payroll: a whole payroll-transaction file of 50,000 pays over 1,000 employees, where
// each pay costs one search in the employee table and one read and one write of its
// employee's record (each with its own open and close of the employee file); and the
// parts on their own: loading the table, and searching it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/bcd_encode.h"
#include "common/layout.h"
#include "convert/payroll/employee_layout.h"
#include "convert/payroll/employee_table.h"
#include "convert/payroll/payroll_transactions.h"
#include "convert/payroll/prf_layout.h"
#include "convert/payroll/prt_layout.h"
#include "tests/support/test_run.h"

namespace orv {
namespace {

using testing::Bytes;

std::string Number(int i) {
  std::string n = std::to_string(i);
  return std::string(6 - n.size(), ' ') + n;
}

// An employee file of `employees` active employees with every wage-limited tax on.
Bytes EmployeeFile(int employees) {
  Bytes all(static_cast<std::size_t>(employees + 1) * NewEmp::kSize, 0);
  for (int i = 1; i <= employees; ++i) {
    std::uint8_t* r = all.data() + static_cast<std::size_t>(i) * NewEmp::kSize;
    rec::SetText(r, NewEmp::EMPLOYEE_NO, Number(i));
    rec::SetText(r, NewEmp::NAME, "EMPLOYEE " + std::to_string(i));
    rec::SetText(r, NewEmp::ZIP, "62701");
    for (int k : {5, 7, 8}) rec::SetByte(r, NewEmp::FLAG, 1, k);
  }
  return all;
}

void PutCents(std::uint8_t* r, const Field& f, std::int64_t cents, int i = 0) {
  const Bcd10Bytes b = EncodeBcdCents(cents);
  std::copy(b.begin(), b.end(), rec::Bytes(r, f, i));
}

// An old transaction file of `pays` pays, round robin over the employees.
Bytes TransactionFile(int pays, int employees) {
  Bytes all(static_cast<std::size_t>(pays + 2) * OldPrt::kSize, 0);
  for (int i = 0; i < pays; ++i) {
    std::uint8_t* r = all.data() + static_cast<std::size_t>(i + 2) * OldPrt::kSize;
    rec::SetText(r, OldPrt::EMPLOYEE_NO, std::to_string(1 + (i * 7919) % employees));
    rec::SetByte(r, OldPrt::PERIOD_YEAR, 88);
    rec::SetByte(r, OldPrt::PERIOD_MONTH, static_cast<std::uint8_t>(1 + i % 12));
    rec::SetByte(r, OldPrt::PERIOD_DAY, static_cast<std::uint8_t>(1 + i % 28));
    PutCents(r, OldPrt::QUANTITY_1, 8000);
    PutCents(r, OldPrt::EARNING_1, 80000 + i % 50000);
    PutCents(r, OldPrt::EARNING_2, i % 3 ? 0 : 6000);
    for (int d = 0; d < 5; ++d) PutCents(r, OldPrt::DEDUCTION_1_TO_5, 1000 + 100 * d, d);
    PutCents(r, OldPrt::SLOT_WAGES_1, 80000);
    PutCents(r, OldPrt::ACCRUED_1, 308);
    rec::SetBool(r, OldPrt::PAID, true);
    rec::SetByte(r, OldPrt::PAID_MONTH, static_cast<std::uint8_t>(1 + i % 12));
    rec::SetByte(r, OldPrt::PAID_DAY, 28);
    rec::SetByte(r, OldPrt::PAID_YEAR, 88);
    rec::SetText(r, OldPrt::CHECK_TEXT, std::to_string(i % 100000));
  }
  return all;
}

void Configure(Run& run) {
  std::uint8_t* p = run.PayrollConfig.data();
  rec::SetBool(p, NewPrf::TAXABLE_ADD_FLAG, true);
  rec::SetReal6(TaxSlot(p, 2), PrfSlot::WAGE_LIMIT, Real6::FromDouble(7000));
  rec::SetReal6(TaxSlot(p, 6), PrfSlot::WAGE_LIMIT, Real6::FromDouble(12000));
  rec::SetReal6(TaxSlot(p, 7), PrfSlot::WAGE_LIMIT, Real6::FromDouble(9000));
  rec::SetByte(TaxSlot(p, 6), PrfMethodSlot::METHOD, 'C');
}

void BM_PayrollTransactions(benchmark::State& state) {
  const int pays = static_cast<int>(state.range(0));
  const int employees = static_cast<int>(state.range(1));
  const Bytes pra = EmployeeFile(employees);
  const Bytes prt = TransactionFile(pays, employees);
  testing::TestRun t;
  t.run.DataSetName = "ACME";
  Configure(t.run);
  for (auto _ : state) {
    state.PauseTiming();
    t.dir.Write("ACME.PRA", pra);
    t.dir.Write("ACME.PRT", prt);
    t.m.screen.GotoXY(1, 9);
    state.ResumeTiming();
    ConvertPayrollTransactions(t.run);
  }
  state.SetItemsProcessed(state.iterations() * pays);
  state.counters["pays_per_s"] =
      benchmark::Counter(static_cast<double>(pays), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PayrollTransactions)
    ->Args({50000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The mapping and posting of each pay without the file work around it: the number work of
// a pay (its amounts from packed decimal to cents, the totals, the wage limits, the posting
// into the employee's totals) on records in memory.
void BM_PayrollPayInMemory(benchmark::State& state) {
  const int pays = 1000;
  const Bytes prt = TransactionFile(pays, 1000);
  Bytes employee = EmployeeFile(1);
  std::uint8_t* emp = employee.data() + NewEmp::kSize;
  testing::TestRun t;
  Configure(t.run);
  const std::uint8_t* prf = t.run.PayrollConfig.data();
  std::vector<std::uint8_t> n(NewPrt::kSize);
  int i = 0;
  for (auto _ : state) {
    const std::uint8_t* o = prt.data() + static_cast<std::size_t>(i % pays + 2) * OldPrt::kSize;
    std::fill(n.begin(), n.end(), 0);
    MapTransactionFields(t.run, o, prf, ++i, n.data());
    TotalTransaction(prf, emp, n.data());
    MapPaymentFields(t.run, o, n.data());
    WageLimitedSlots(prf, emp, n.data());
    PostTransaction(n.data(), emp);
    benchmark::DoNotOptimize(n.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PayrollPayInMemory);

void BM_LoadEmployees(benchmark::State& state) {
  testing::TestRun t;
  t.run.TableSetName = "ACME";
  t.dir.Write("ACME.PRA", EmployeeFile(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    LoadEmployees(t.run);
    benchmark::DoNotOptimize(t.run.Employees->EmployeeCount);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadEmployees)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FindEmployee(benchmark::State& state) {
  testing::TestRun t;
  t.run.TableSetName = "ACME";
  const int employees = static_cast<int>(state.range(0));
  t.dir.Write("ACME.PRA", EmployeeFile(employees));
  LoadEmployees(t.run);
  std::vector<std::string> numbers;
  for (int i = 1; i <= employees; ++i) numbers.push_back(Number(i));
  for (auto _ : state)
    for (const std::string& n : numbers) benchmark::DoNotOptimize(FindEmployee(t.run, n));
  state.SetItemsProcessed(state.iterations() * employees);
}
BENCHMARK(BM_FindEmployee)->Arg(1000);

// One employee's read and write back, as each pay does them.
void BM_ReadWriteEmployee(benchmark::State& state) {
  testing::TestRun t;
  t.run.TableSetName = "ACME";
  t.dir.Write("ACME.PRA", EmployeeFile(1000));
  LoadEmployees(t.run);
  std::int16_t i = 0;
  for (auto _ : state) {
    i = static_cast<std::int16_t>(i % 1000 + 1);
    benchmark::DoNotOptimize(ReadEmployee(t.run, i));
    benchmark::DoNotOptimize(WriteEmployee(t.run, i));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadWriteEmployee);

}  // namespace
}  // namespace orv
