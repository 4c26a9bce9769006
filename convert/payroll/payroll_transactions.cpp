/*
 * Turns old pay records into new ones while keeping each employee's running totals in step, so the
 * order of the records affects the result. For a live record the loop maps the old fields, looks
 * the employee up by the new number, computes taxable wages and totals, limits the slot wages
 * against the totals so far, writes the record, and only then posts it. These steps share one
 * zeroed output buffer, and later ones read what earlier ones stored there. Earnings and
 * deductions are held in cents, slot wage limits in currency units. A record whose employee is not
 * found is still written, but neither limited nor posted.
 */
#include "convert/payroll/payroll_transactions.h"

#include <vector>

#include "common/bcd.h"
#include "common/guarded_io.h"
#include "common/layout.h"
#include "common/numtext.h"
#include "common/startup.h"
#include "common/uppercase.h"
#include "convert/converters.h"
#include "convert/frame.h"
#include "convert/payroll/employee_layout.h"
#include "convert/payroll/employee_number.h"
#include "convert/payroll/employee_table.h"
#include "convert/payroll/prf_layout.h"
#include "convert/payroll/prt_layout.h"

namespace orv {

namespace {

using namespace rec;

// 1-based access to the repeated fields of a new transaction and an employee record.
Real6 Get(const std::uint8_t* r, const Field& f, int k) { return GetReal6(r, f, k - 1); }
void Set(std::uint8_t* r, const Field& f, int k, const Real6& v) { SetReal6(r, f, v, k - 1); }
bool Flag(const std::uint8_t* t, int k) { return GetBool(t, NewPrt::TRANS_FLAG, k - 1); }
// Plain and Cents count repeated elements from 0, unlike Get, Set and Flag, which count from 1.
// Plain keeps the scale of the old number; Cents turns 12.50 into 1250.
Real6 Plain(const std::uint8_t* o, const Field& f, int i = 0) { return BcdToReal(Bytes(o, f, i)); }
Real6 Cents(const std::uint8_t* o, const Field& f, int i = 0) { return BcdToCents(Bytes(o, f, i)); }

// The wages of a slot still below its limit: the whole taxable wages, or what is left
// of the limit after the year so far (never below 0), compared in currency units.
Real6 LimitedInUnits(Real6 taxable, Real6 total, Real6 limit) {
  // Reaching the limit exactly still returns the whole taxable wages. With limit 7000, total
  // 650000 cents and taxable 80000 cents, 6500 + 800 exceeds 7000, so 500 units, or 50000 cents,
  // are left.
  if (!(CentsToAmount(total) + CentsToAmount(taxable) > limit)) return taxable;
  Real6 left = ToCents(limit - CentsToAmount(total));
  return left.IsNegative() ? Real6{} : left;
}

}  // namespace

bool IsLiveTransaction(const std::uint8_t* o) {
  // STATUS itself is not carried over: no mapping step sets it, so a retained record with STATUS 1
  // gets STATUS 0 in the new file, and only RETAIN_FLAG still marks it.
  const std::int16_t status = GetInt16(o, OldPrt::STATUS);
  return status == 0 || (status == 1 && GetBool(o, OldPrt::RETAIN_FLAG));
}

void MapTransactionFields(Run& run, const std::uint8_t* o, const std::uint8_t* prf,
                          std::int32_t sequence, std::uint8_t* n) {
  // Numbers run 101, 201, 301 and so on, for sequence 1, 2, 3.
  SetInt32(n, NewPrt::TRANS_NO, 100 * sequence + 1);
  SetText(n, NewPrt::EMPLOYEE_NO, NewEmployeeNumber(TextView(o, OldPrt::EMPLOYEE_NO)));
  SetText(n, NewPrt::CATEGORY, UpperCaseText(TextView(o, OldPrt::CATEGORY)));
  int day = GetByte(o, OldPrt::PERIOD_DAY), month = GetByte(o, OldPrt::PERIOD_MONTH),
      year = GetByte(o, OldPrt::PERIOD_YEAR);
  SetInt32(n, NewPrt::PERIOD_ENDING, RepairOldDate(run, day, month, year, kPeriodEndingLabel));

  // QUANTITY 3, like EARNING 3 and 11 below, has no old field and keeps the zero of the cleared
  // record.
  Set(n, NewPrt::QUANTITY, 1, Plain(o, OldPrt::QUANTITY_1));
  Set(n, NewPrt::QUANTITY, 2, Plain(o, OldPrt::QUANTITY_2));
  Set(n, NewPrt::QUANTITY, 4, Plain(o, OldPrt::QUANTITY_4));
  Set(n, NewPrt::QUANTITY, 5, Plain(o, OldPrt::QUANTITY_5));
  Set(n, NewPrt::QUANTITY, 6, Plain(o, OldPrt::QUANTITY_6));

  Set(n, NewPrt::EARNING, 1, Cents(o, OldPrt::EARNING_1));
  Set(n, NewPrt::EARNING, 2, Cents(o, OldPrt::EARNING_2));
  Set(n, NewPrt::EARNING, 4, Cents(o, OldPrt::EARNING_4));
  Set(n, NewPrt::EARNING, 5, Cents(o, OldPrt::EARNING_5));
  Set(n, NewPrt::EARNING, 6, Cents(o, OldPrt::EARNING_6));
  Set(n, NewPrt::EARNING, 7, Cents(o, OldPrt::EARNING_7));
  Set(n, NewPrt::EARNING, 8, Cents(o, OldPrt::EARNING_8));
  Set(n, NewPrt::EARNING, 9, Cents(o, OldPrt::EARNING_9));
  Set(n, NewPrt::EARNING, 10, Cents(o, OldPrt::EARNING_10));

  // The tax of slot 6 is the employee's deduction, or the employer's amount when the
  // employer pays it.
  const bool employer_pays_slot6 = SlotMethod(prf, 6) == 'E';
  for (int d = 1; d <= 5; ++d)
    Set(n, NewPrt::DEDUCTION, d, Cents(o, OldPrt::DEDUCTION_1_TO_5, d - 1));
  Set(n, NewPrt::DEDUCTION, 8, Cents(o, OldPrt::DEDUCTION_8));
  // The slot 6 tax goes to exactly one of DEDUCTION 11 and EMPLOYER_AMOUNT 5. When the employer
  // pays, it therefore stays out of TOTAL_DEDUCTIONS and does not reduce NET_PAY.
  if (!employer_pays_slot6) Set(n, NewPrt::DEDUCTION, 11, Cents(o, OldPrt::SLOT6_TAX));
  Set(n, NewPrt::DEDUCTION, 12, Cents(o, OldPrt::DEDUCTION_12));

  // Reads DEDUCTION 4 back from the new record, so it has to follow the deduction loop above.
  Set(n, NewPrt::EMPLOYER_AMOUNT, 1, Get(n, NewPrt::DEDUCTION, 4));
  Set(n, NewPrt::EMPLOYER_AMOUNT, 2, Cents(o, OldPrt::EMPLOYER_AMOUNT_2));
  Set(n, NewPrt::EMPLOYER_AMOUNT, 4, Cents(o, OldPrt::EMPLOYER_AMOUNT_4));
  if (employer_pays_slot6) Set(n, NewPrt::EMPLOYER_AMOUNT, 5, Cents(o, OldPrt::SLOT6_TAX));

  Set(n, NewPrt::ACCRUED, 1, Plain(o, OldPrt::ACCRUED_1));
  Set(n, NewPrt::ACCRUED, 2, Plain(o, OldPrt::ACCRUED_2));
  SetReal6(n, NewPrt::OTHER_VALUE, Plain(o, OldPrt::OTHER_VALUE));

  // The last argument counts from 0, so elements 0 to 5 here are what Flag reads as 1 to 6.
  SetBool(n, NewPrt::TRANS_FLAG, GetByte(o, OldPrt::EARNING_9_TAXABLE) != 0, 0);
  SetBool(n, NewPrt::TRANS_FLAG, GetByte(o, OldPrt::EARNING_10_TAXABLE) != 0, 1);
  SetBool(n, NewPrt::TRANS_FLAG, true, 2);
  // The sense is reversed: an old byte of 0 sets flag 4, which makes TotalTransaction subtract
  // DEDUCTION 8 from the taxable wages and PostTransaction add it to total 32 instead of 22.
  SetBool(n, NewPrt::TRANS_FLAG, GetByte(o, OldPrt::DEDUCTION_8_TAXED) == 0, 3);
  SetBool(n, NewPrt::TRANS_FLAG, false, 4);
  SetBool(n, NewPrt::TRANS_FLAG, false, 5);
}

void TotalTransaction(const std::uint8_t* prf, const std::uint8_t* employee, std::uint8_t* n) {
  auto e = [n](int k) { return Get(n, NewPrt::EARNING, k); };
  // Earnings 7 and 8 are left out here but count in GROSS. With EARNING 1 at 100000 and EARNING 7
  // at 5000, taxable starts at 100000 while gross is 105000.
  Real6 taxable = e(1) + e(2) + e(3) + e(4) + e(5) + e(6) + e(11);
  if (GetBool(prf, NewPrf::TAXABLE_ADD_FLAG) && employee)
    taxable = taxable + Get(employee, NewEmp::AMOUNT, 6);
  if (Flag(n, 1)) taxable = taxable + e(9);
  if (Flag(n, 2)) taxable = taxable + e(10);
  if (Flag(n, 4)) taxable = taxable - Get(n, NewPrt::DEDUCTION, 8);
  // Both configuration adjustments need amounts from the employee record, so with a null employee
  // they are skipped even when their flags are set.
  if (GetBool(prf, NewPrf::TAXABLE_SUBTRACT_FLAG) && employee)
    taxable = taxable - Get(employee, NewEmp::AMOUNT, 7);
  SetReal6(n, NewPrt::TAXABLE_WAGES, taxable);

  Real6 gross{}, deductions{};
  for (int k = 1; k <= 11; ++k) gross = gross + e(k);
  for (int d = 1; d <= 14; ++d) deductions = deductions + Get(n, NewPrt::DEDUCTION, d);
  SetReal6(n, NewPrt::GROSS, gross);
  SetReal6(n, NewPrt::TOTAL_DEDUCTIONS, deductions);
  SetReal6(n, NewPrt::NET_PAY, gross - deductions);
}

void MapPaymentFields(Run& run, const std::uint8_t* o, std::uint8_t* n) {
  // Accounts a (1 to 26) from the old accounts b (1 to 18); 0 leaves the account zero.
  constexpr int kFrom[26] = {1, 16, 17, 1, 18, 0,  1,  2,  3,  4,  5,  6, 7,
                             8, 9,  0,  0, 0,  10, 11, 12, 13, 14, 15, 0, 0};
  // One old account can feed several new ones: old account 1 goes to new accounts 1, 4 and 7. The
  // table holds 1-based old numbers, hence the - 1 when reading.
  for (int a = 0; a < 26; ++a)
    if (kFrom[a] != 0)
      SetInt32(n, NewPrt::GL_ACCOUNT, GetInt16(o, OldPrt::OLD_ACCOUNT, kFrom[a] - 1), a);

  const std::uint8_t paid = GetByte(o, OldPrt::PAID);
  SetByte(n, NewPrt::PAID, paid);
  // The date of an unpaid record is not even looked at, so it cannot end the run, and PAID_DATE
  // stays zero.
  if (paid != 0) {
    int day = GetByte(o, OldPrt::PAID_DAY), month = GetByte(o, OldPrt::PAID_MONTH),
        year = GetByte(o, OldPrt::PAID_YEAR);
    SetInt32(n, NewPrt::PAID_DATE, RepairOldDate(run, day, month, year, kPaidDateLabel));
  }
  CopyText(n, NewPrt::CHECK_TEXT, o, OldPrt::CHECK_TEXT);
  SetByte(n, NewPrt::PAID_CODE, GetByte(o, OldPrt::PAID_CODE));
  SetByte(n, NewPrt::RETAIN_FLAG, GetByte(o, OldPrt::RETAIN_FLAG));
  Set(n, NewPrt::SLOT_WAGES, 1, Cents(o, OldPrt::SLOT_WAGES_1));
  Set(n, NewPrt::SLOT_WAGES, 5, Cents(o, OldPrt::SLOT_WAGES_5));
}

void WageLimitedSlots(const std::uint8_t* prf, const std::uint8_t* emp, std::uint8_t* n) {
  const Real6 taxable = GetReal6(n, NewPrt::TAXABLE_WAGES);
  auto flag = [emp](int k) { return GetByte(emp, NewEmp::FLAG, k - 1) != 0; };
  auto total = [emp](int k) { return Get(emp, NewEmp::TOTAL, k); };

  // Slot 2 compares the year so far and this pay with the limit in cents.
  Real6 slot2{};
  // Without flag 6 the slot is still stored, as zero. Slots 6 and 7 are stored only when their
  // flags are set and otherwise keep what the record already holds.
  if (flag(6)) {
    slot2 = taxable;
    const Real6 limit = SlotWageLimit(prf, 2);
    // The limit is in currency units and the total in cents, so one side is converted each time.
    // With limit 7000, total 690000 and taxable 30000, 720000 exceeds 700000 and 10000 cents
    // remain.
    if (total(8) + taxable > ToCents(limit)) {
      slot2 = ToCents(limit - CentsToAmount(total(8)));
      // The total may already lie above the limit, which would give negative wages; nothing is
      // left then.
      if (slot2.IsNegative()) slot2 = Real6{};
    }
  }
  Set(n, NewPrt::SLOT_WAGES, 2, slot2);
  if (flag(8))
    Set(n, NewPrt::SLOT_WAGES, 6, LimitedInUnits(taxable, total(12), SlotWageLimit(prf, 6)));
  if (flag(9))
    Set(n, NewPrt::SLOT_WAGES, 7, LimitedInUnits(taxable, total(13), SlotWageLimit(prf, 7)));
}

// Each add reads the stored total again, so several amounts can go into the same total. Totals 8,
// 12 and 13 filled here are the ones WageLimitedSlots compares with the limits for the employee's
// next pay.
void PostTransaction(const std::uint8_t* t, std::uint8_t* emp) {
  auto add = [emp](int total, const Real6& v) {
    Set(emp, NewEmp::TOTAL, total, Get(emp, NewEmp::TOTAL, total) + v);
  };
  auto e = [t](int k) { return Get(t, NewPrt::EARNING, k); };
  auto d = [t](int k) { return Get(t, NewPrt::DEDUCTION, k); };
  auto w = [t](int k) { return Get(t, NewPrt::SLOT_WAGES, k); };

  for (int k = 1; k <= 6; ++k) add(1, e(k));
  // A flag picks one of two totals, so taxable and non-taxable amounts of the same earning stay
  // apart.
  add(Flag(t, 1) ? 2 : 29, e(9));
  add(Flag(t, 2) ? 3 : 30, e(10));
  add(Flag(t, 3) ? 4 : 31, e(8));
  add(5, e(7));
  add(6, e(11));
  add(7, w(1));
  add(8, w(2));
  add(9, w(3));
  // Slots 5 to 8 go to totals 11 to 14; slot 6, for example, goes to 6 + 6 = 12.
  for (int k = 5; k <= 8; ++k) add(6 + k, w(k));
  for (int k = 1; k <= 4; ++k) add(14 + k, d(k));
  add(Flag(t, 6) ? 34 : 20, d(5));
  add(21, d(6));
  add(Flag(t, 4) ? 32 : 22, d(8));
  add(Flag(t, 5) ? 33 : 23, d(9));
  // Deductions 10 to 13 go to totals 24 to 27, and only when above zero.
  for (int k = 10; k <= 13; ++k)
    if (d(k) > Real6{}) add(14 + k, d(k));
  add(28, d(14));

  // The balances: (balance + accrued) - used.
  Set(emp, NewEmp::BALANCE, 1,
      Get(emp, NewEmp::BALANCE, 1) + Get(t, NewPrt::ACCRUED, 1) - Get(t, NewPrt::QUANTITY, 5));
  // The numbers cross: QUANTITY 4 reduces balance 2, and QUANTITY 5 reduces balance 1.
  Set(emp, NewEmp::BALANCE, 2,
      Get(emp, NewEmp::BALANCE, 2) + Get(t, NewPrt::ACCRUED, 2) - Get(t, NewPrt::QUANTITY, 4));
}

void PostToEmployee(Run& run, const std::uint8_t* t) {
  EmployeeTable& table = EmployeeTableOf(run);
  // Cleared first so that a failure left by an earlier step is not taken for one of this write.
  run.AbortFlag = false;
  PostTransaction(t, table.EmployeeRecord.data());
  if (!WriteEmployee(run, table.CurrentEmployee)) run.AbortFlag = true;
}

Outcome ConvertPayrollTransactions(Run& run) {
  static constexpr FrameSetup kSetup{
      .title = "CONVERT PAYROLL TRANSACTION:",
      .old_ext = ".PRT",
      .old_size = OldPrt::kSize,
      .new_ext = ".PRT",
      .new_size = NewPrt::kSize,
      .handling = OldFileHandling::kRenameToOld,
      .clear_old = true,
      .skip_headers = 2,
      .zero_header = true,
      .count = CountDisplay::kAfterRead,
      .count_start = 1,
  };
  const OutcomeWatch watch(run);
  Frame f(run, kSetup);
  f.Begin();
  f.ReadHeaders();
  f.WriteZeroHeader();
  std::int32_t sequence = 0;

  StartUp(run);
  run.TableSetName = run.DataSetName;
  LoadEmployees(run);
  EmployeeTable& table = EmployeeTableOf(run);
  const std::uint8_t* prf = run.PayrollConfig.data();

  while (!f.AtEnd()) {
    f.ReadNext();
    if (f.ReadFailed()) break;
    const std::uint8_t* o = f.old_rec.data();
    // Skipped records do not advance the sequence, so transaction numbers have no gaps.
    if (!IsLiveTransaction(o)) continue;
    std::uint8_t* n = f.new_rec.data();
    std::fill(f.new_rec.begin(), f.new_rec.end(), 0);
    ++sequence;
    // Must come before the lookup, which takes EMPLOYEE_NO from the new record.
    MapTransactionFields(run, o, prf, sequence, n);
    // Each transaction sees the employee's totals as the transactions before it left them.
    const bool found = FindEmployee(run, GetText(n, NewPrt::EMPLOYEE_NO)) &&
                       ReadEmployee(run, table.CurrentEmployee);
    const std::uint8_t* employee = found ? table.EmployeeRecord.data() : nullptr;
    TotalTransaction(prf, employee, n);
    MapPaymentFields(run, o, n);
    if (found) WageLimitedSlots(prf, employee, n);
    f.Write(n);
    // Posting comes last because the limits must be measured against totals that do not yet
    // include this pay; posting earlier would count it twice.
    if (found) PostToEmployee(run, n);
  }
  f.CloseFiles();

  // The count is known only after the loop, so the zero header written at the start is replaced
  // once the files are closed.
  std::vector<std::uint8_t> header(NewPrtHeader::kSize, 0);
  SetInt32(header.data(), NewPrtHeader::TRANS_COUNT, sequence);
  RewriteHeader(run, run.SetFile(".PRT"), NewPrtHeader::kSize, header.data());
  f.End();
  return watch.Result();
}

}  // namespace orv
