// The built convert on a sample set from the built mkdataset, in stream mode: the
// payroll group ends with employee totals that are the sums of their converted pays,
// and the directory as the end of the run leaves it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/bcd.h"
#include "common/layout.h"
#include "convert/payroll/employee_layout.h"
#include "convert/payroll/prf_layout.h"
#include "convert/payroll/prt_layout.h"
#include "convert/payroll/tax_layout.h"
#include "support/run_program.h"
#include "support/test_run.h"

namespace orv {
namespace {

using testing::BuiltProgram;
using testing::Bytes;
using testing::RunBuilt;
using testing::ScratchDir;

double R(const Bytes& r, const Field& f, int k) {
  return rec::GetReal6(r.data(), f, k - 1).ToDouble();
}

// The sums of the converted pays of one employee, in the employee's terms.
struct Sums {
  int pays = 0;
  double earnings_1_to_6 = 0, earning_7 = 0, earning_9 = 0, earning_10 = 0;
  double slot_wages[9] = {};
  double deductions[15] = {};
  double accrued_less_used_1 = 0, accrued_less_used_2 = 0;
};

TEST(ConvertProgramPayroll, EmployeeTotalsAreTheSumsOfTheirConvertedPays) {
  ScratchDir d;
  auto made = RunBuilt(BuiltProgram("mkdataset"), {d.path().string()}, d.path(), "");
  ASSERT_EQ(made.exit_code, 0) << made.out;
  ASSERT_TRUE(d.Exists("ACME.PRT"));
  const std::vector<Bytes> old_employees = d.Records("ACME.EMP", OldEmp::kSize);
  const std::size_t old_pays = d.Records("ACME.PRT", OldPrt::kSize).size() - 2;

  auto r = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("\nCONVERT PAYROLL CONFIGURATION:\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nCONVERT PAYROLL TAX TABLES: City"), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find(
          "\nCONVERT EMPLOYEE ACCOUNTS:\nPLEASE NOTE:Employee BEGINNING BALANCES NOT CONVERTED"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nCONVERT PAYROLL TRANSACTION:" + std::to_string(old_pays + 1) + "\n"),
            std::string::npos)
      << r.out;

  // The payroll files of the new version.
  EXPECT_EQ(d.Read("ACME.PRF").size(), 2u * NewPrf::kSize);
  for (const char* table : {"FEDERAL.TAX", "STATE-IL.TAX", "CITY-IL.TAX"})
    EXPECT_EQ(d.Read(table).size(), 2u * NewTax::kSize) << table;
  // What the end of the run deletes and creates.
  for (const char* gone : {"ACME.CUS", "ACME.APK", "ACME.PRK", "ACME.EMP", "ACME.TAX", "ACME.APV",
                           "ACME.CHR", "ACME.OLD", "ACME.BAK", "ACME.USE", "ORV.TMP"})
    EXPECT_FALSE(d.Exists(gone)) << gone;
  for (auto [name, size] :
       {std::pair{"ACME.GLR", 69}, {"ACME.APR", 200}, {"ACME.ARR", 200}, {"ACME.CKF", 108}})
    EXPECT_EQ(d.Read(name), Bytes(size, 0)) << name;

  // The converted pays, summed by employee number.
  const std::vector<Bytes> prt = d.Records("ACME.PRT", NewPrt::kSize);
  ASSERT_GT(prt.size(), 1u);
  EXPECT_EQ(d.Read("ACME.PRT").size(), prt.size() * NewPrt::kSize);
  const std::int32_t count = rec::GetInt32(prt[0].data(), NewPrtHeader::TRANS_COUNT);
  EXPECT_EQ(count, static_cast<std::int32_t>(prt.size() - 1));
  EXPECT_LT(static_cast<std::size_t>(count), old_pays);  // deleted pays are not converted
  std::map<std::string, Sums> sums;
  for (std::size_t i = 1; i < prt.size(); ++i) {
    const Bytes& t = prt[i];
    EXPECT_EQ(rec::GetInt32(t.data(), NewPrt::TRANS_NO), static_cast<std::int32_t>(100 * i + 1));
    Sums& s = sums[rec::GetText(t.data(), NewPrt::EMPLOYEE_NO)];
    ++s.pays;
    for (int e = 1; e <= 6; ++e) s.earnings_1_to_6 += R(t, NewPrt::EARNING, e);
    s.earning_7 += R(t, NewPrt::EARNING, 7);
    s.earning_9 += R(t, NewPrt::EARNING, 9);
    s.earning_10 += R(t, NewPrt::EARNING, 10);
    for (int k = 1; k <= 8; ++k) s.slot_wages[k] += R(t, NewPrt::SLOT_WAGES, k);
    for (int k = 1; k <= 14; ++k) s.deductions[k] += R(t, NewPrt::DEDUCTION, k);
    s.accrued_less_used_1 += R(t, NewPrt::ACCRUED, 1) - R(t, NewPrt::QUANTITY, 5);
    s.accrued_less_used_2 += R(t, NewPrt::ACCRUED, 2) - R(t, NewPrt::QUANTITY, 4);
  }

  const Bytes prf = d.Records("ACME.PRF", NewPrf::kSize).at(1);
  const double limit_2_cents = 100 * SlotWageLimit(prf.data(), 2).ToDouble();
  ASSERT_GT(limit_2_cents, 0);

  const std::vector<Bytes> pra = d.Records("ACME.PRA", NewEmp::kSize);
  ASSERT_GT(pra.size(), 10u);
  // The old employees that were converted, in file order, for their old balances.
  std::vector<const Bytes*> old_live;
  for (std::size_t i = 1; i < old_employees.size(); ++i)
    if (rec::GetInt16(old_employees[i].data(), OldEmp::STATUS) == 0)
      old_live.push_back(&old_employees[i]);
  ASSERT_EQ(old_live.size(), pra.size() - 1);

  int posted = 0, without_date = 0, at_limit = 0, below_limit = 0;
  for (std::size_t i = 1; i < pra.size(); ++i) {
    const Bytes& e = pra[i];
    const std::string number = rec::GetText(e.data(), NewEmp::EMPLOYEE_NO);
    SCOPED_TRACE(number);
    const double old_balance_1 =
        BcdToReal(rec::Bytes(old_live[i - 1]->data(), OldEmp::BALANCE, 0)).ToDouble();
    const double old_balance_2 =
        BcdToReal(rec::Bytes(old_live[i - 1]->data(), OldEmp::BALANCE, 1)).ToDouble();
    if (rec::GetInt32(e.data(), NewEmp::STATUS) != 0) {
      // Converted without a date: not in the table, so nothing of its pays is posted.
      ++without_date;
      EXPECT_GT(sums[number].pays, 0);
      for (int n = 1; n <= 34; ++n) EXPECT_EQ(R(e, NewEmp::TOTAL, n), 0) << n;
      EXPECT_EQ(R(e, NewEmp::BALANCE, 1), old_balance_1);
      continue;
    }
    const Sums& s = sums[number];
    ASSERT_GT(s.pays, 1);  // several pays per employee
    ++posted;
    EXPECT_EQ(R(e, NewEmp::TOTAL, 1), s.earnings_1_to_6);
    EXPECT_EQ(R(e, NewEmp::TOTAL, 2), s.earning_9);    // taxable extra earnings
    EXPECT_EQ(R(e, NewEmp::TOTAL, 30), s.earning_10);  // not taxable
    EXPECT_EQ(R(e, NewEmp::TOTAL, 5), s.earning_7);
    EXPECT_EQ(R(e, NewEmp::TOTAL, 7), s.slot_wages[1]);
    EXPECT_EQ(R(e, NewEmp::TOTAL, 8), s.slot_wages[2]);
    for (int k = 5; k <= 8; ++k) EXPECT_EQ(R(e, NewEmp::TOTAL, 6 + k), s.slot_wages[k]) << k;
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(R(e, NewEmp::TOTAL, 14 + k), s.deductions[k]) << k;
    EXPECT_EQ(R(e, NewEmp::TOTAL, 20), s.deductions[5]);
    EXPECT_EQ(R(e, NewEmp::TOTAL, 32), s.deductions[8]);
    EXPECT_EQ(R(e, NewEmp::TOTAL, 26), s.deductions[12]);
    // Hours with decimals: the 6-byte sums round in their last bits.
    EXPECT_NEAR(R(e, NewEmp::BALANCE, 1), old_balance_1 + s.accrued_less_used_1, 1e-6);
    EXPECT_NEAR(R(e, NewEmp::BALANCE, 2), old_balance_2 + s.accrued_less_used_2, 1e-6);
    // The wages of slot 2 never pass its limit over the year.
    EXPECT_LE(R(e, NewEmp::TOTAL, 8), limit_2_cents);
    if (rec::GetByte(e.data(), NewEmp::FLAG, 5) != 0) {
      if (R(e, NewEmp::TOTAL, 8) == limit_2_cents) ++at_limit;
      if (R(e, NewEmp::TOTAL, 8) < limit_2_cents) ++below_limit;
    }
  }
  EXPECT_GT(posted, 5);
  EXPECT_EQ(without_date, 1);
  EXPECT_GT(at_limit, 0);  // the sample has employees that reach the limit, and others
  EXPECT_GT(below_limit, 0);
  // The pay of a number that nobody has is converted all the same.
  EXPECT_EQ(sums["   999"].pays, 1);
}

}  // namespace
}  // namespace orv
