// The payroll transactions: the new .PRT field by field, the live rule, the totals,
// the wage-limited slots and the posting into the employee file.
#include "convert/payroll/payroll_transactions.h"

#include <gtest/gtest.h>

#include "convert/payroll/employee_table.h"
#include "payroll_fixtures.h"

namespace orv::testing {
namespace {

struct Limits {
  double slot2 = 0, slot6 = 0, slot7 = 0;  // currency units
  char method6 = 'C';
  bool add = true, subtract = false;
};

struct TransRun : PayrollRun {
  void Config(const Limits& l) {
    std::uint8_t* p = run.PayrollConfig.data();
    rec::SetBool(p, NewPrf::TAXABLE_ADD_FLAG, l.add);
    rec::SetBool(p, NewPrf::TAXABLE_SUBTRACT_FLAG, l.subtract);
    rec::SetReal6(TaxSlot(p, 2), PrfSlot::WAGE_LIMIT, Real6::FromDouble(l.slot2));
    rec::SetReal6(TaxSlot(p, 6), PrfSlot::WAGE_LIMIT, Real6::FromDouble(l.slot6));
    rec::SetReal6(TaxSlot(p, 7), PrfSlot::WAGE_LIMIT, Real6::FromDouble(l.slot7));
    rec::SetByte(TaxSlot(p, 6), PrfMethodSlot::METHOD, static_cast<std::uint8_t>(l.method6));
  }
  void WritePra(const std::vector<NewEmployee>& employees) {
    std::vector<Bytes> all{Bytes(NewEmp::kSize, 0)};
    for (const NewEmployee& e : employees) all.push_back(PraRecord(e));
    dir.WriteRecords("ACME.PRA", all);
  }
  void WritePrt(const std::vector<OldPay>& pays) {
    std::vector<Bytes> all{Bytes(OldPrt::kSize, 0x11), Bytes(OldPrt::kSize, 0x22)};
    for (const OldPay& p : pays) all.push_back(PrtRecord(p));
    dir.WriteRecords("ACME.PRT", all);
  }
  // The converted transactions (without the header), after checking the header.
  std::vector<Bytes> Converted(std::int32_t count) {
    auto recs = dir.Records("ACME.PRT", NewPrt::kSize);
    EXPECT_EQ(dir.Read("ACME.PRT").size(), (count + 1u) * NewPrt::kSize);
    if (recs.empty()) return {};
    Bytes header(NewPrtHeader::kSize, 0);
    rec::SetInt32(header.data(), NewPrtHeader::TRANS_COUNT, count);
    EXPECT_EQ(recs[0], header);
    return {recs.begin() + 1, recs.end()};
  }
  Bytes Employee(int record) { return dir.Records("ACME.PRA", NewEmp::kSize).at(record); }
};

double Get(const Bytes& r, const Field& f, int k) { return Num(r.data(), f, k - 1); }

NewEmployee Employee12() {
  NewEmployee e;
  e.number = "    12";
  e.amount_6 = 12;  // taken as stored, without scaling
  e.amount_7 = 7;
  for (int n = 1; n <= 34; ++n) e.totals[n - 1] = 100 * n;
  e.balance_1 = 40;
  e.balance_2 = 16;
  return e;
}

// A pay with every field of its own.
OldPay FullPay() {
  OldPay p;
  p.earning_1 = "400";
  p.earning_2 = "60";
  p.earning_4 = "10";
  p.earning_5 = "5";
  p.earning_6 = "2.5";
  p.earning_7 = "7";
  p.earning_8 = "8";
  p.earning_9 = "9";
  p.earning_9_taxable = true;
  p.earning_10 = "11";
  p.earning_10_taxable = false;
  p.deduction = {"28.52", "6.67", "3", "4", "5"};
  p.deduction_8 = "20";
  p.deduction_8_taxed = 0;
  p.employer_2 = "1.25";
  p.employer_4 = "2.5";
  p.slot6_tax = "3.33";
  p.deduction_12 = "1.5";
  p.accrued_1 = "3";
  p.accrued_2 = "4";
  p.other_value = "1.75";
  for (int b = 1; b <= 18; ++b) p.accounts[b - 1] = static_cast<std::int16_t>(100 + b);
  p.accounts[16] = -5;  // OLD_ACCOUNT[17]
  p.slot_wages_1 = "460";
  p.slot_wages_5 = "470";
  return p;
}

TEST(PayrollTransactions, ConvertsTheRecordFieldByField) {
  TransRun t;
  t.Config(Limits{});
  t.WritePra({Employee12()});
  t.WritePrt({FullPay()});
  ConvertPayrollTransactions(t.run);
  auto recs = t.Converted(1);
  ASSERT_EQ(recs.size(), 1u);
  const Bytes& r = recs[0];
  const std::uint8_t* p = r.data();
  EXPECT_EQ(rec::GetInt32(p, NewPrt::STATUS), 0);
  EXPECT_EQ(rec::GetInt32(p, NewPrt::TRANS_NO), 101);
  EXPECT_EQ(rec::GetText(p, NewPrt::EMPLOYEE_NO), "    12");
  EXPECT_EQ(rec::GetText(p, NewPrt::CATEGORY), "REG");
  EXPECT_EQ(rec::GetInt32(p, NewPrt::PERIOD_ENDING), 141728);  // 15 January 1988

  const double quantities[6] = {40, 2, 0, 1, 8, 3};
  for (int q = 1; q <= 6; ++q)
    EXPECT_EQ(Get(r, NewPrt::QUANTITY, q), quantities[q - 1]) << "quantity " << q;
  const double earnings[11] = {40000, 6000, 0, 1000, 500, 250, 700, 800, 900, 1100, 0};
  for (int e = 1; e <= 11; ++e)
    EXPECT_EQ(Get(r, NewPrt::EARNING, e), earnings[e - 1]) << "earning " << e;
  const double deductions[14] = {2852, 667, 300, 400, 500, 0, 0, 2000, 0, 0, 333, 150, 0, 0};
  for (int d = 1; d <= 14; ++d)
    EXPECT_EQ(Get(r, NewPrt::DEDUCTION, d), deductions[d - 1]) << "deduction " << d;
  const double employer[7] = {400, 125, 0, 250, 0, 0, 0};
  for (int c = 1; c <= 7; ++c)
    EXPECT_EQ(Get(r, NewPrt::EMPLOYER_AMOUNT, c), employer[c - 1]) << "employer " << c;
  const int flags[6] = {1, 0, 1, 1, 0, 0};
  for (int f = 0; f < 6; ++f)
    EXPECT_EQ(rec::GetByte(p, NewPrt::TRANS_FLAG, f), flags[f]) << "flag " << f + 1;
  EXPECT_EQ(Get(r, NewPrt::ACCRUED, 1), 3);
  EXPECT_EQ(Get(r, NewPrt::ACCRUED, 2), 4);
  EXPECT_EQ(Num(p, NewPrt::OTHER_VALUE), 1.75);

  // Gross: every earning. Taxable: earnings 1-6 and 11, the employee's AMOUNT[6] as
  // stored (12), earning 9 (its flag set), less deduction 8 (its flag set).
  EXPECT_EQ(Num(p, NewPrt::GROSS), 51250);
  EXPECT_EQ(Num(p, NewPrt::TAXABLE_WAGES), 47750 + 12 + 900 - 2000);
  EXPECT_EQ(Num(p, NewPrt::TOTAL_DEDUCTIONS), 7202);
  EXPECT_EQ(Num(p, NewPrt::NET_PAY), 51250 - 7202);

  const std::int32_t accounts[26] = {101, 116, -5, 101, 118, 0,   101, 102, 103, 104, 105, 106, 107,
                                     108, 109, 0,  0,   0,   110, 111, 112, 113, 114, 115, 0,   0};
  for (int a = 0; a < 26; ++a)
    EXPECT_EQ(rec::GetInt32(p, NewPrt::GL_ACCOUNT, a), accounts[a]) << "account " << a + 1;

  EXPECT_EQ(rec::GetByte(p, NewPrt::PAID), 1);
  EXPECT_EQ(rec::GetInt32(p, NewPrt::PAID_DATE), 141729);  // 16 January 1988
  EXPECT_EQ(rec::GetText(p, NewPrt::CHECK_TEXT), "1001");
  EXPECT_EQ(rec::GetByte(p, NewPrt::PAID_CODE), 'C');
  EXPECT_EQ(rec::GetByte(p, NewPrt::RETAIN_FLAG), 0);
  const double slots[8] = {46000, 0, 0, 0, 47000, 0, 0, 0};  // the employee's limit flags are off
  for (int k = 1; k <= 8; ++k)
    EXPECT_EQ(Get(r, NewPrt::SLOT_WAGES, k), slots[k - 1]) << "slot " << k;
  EXPECT_TRUE(UnlistedBytesZero(r, NewPrt::kFields));
  EXPECT_EQ(t.dir.Read("ACME.OLD").size(), 3u * OldPrt::kSize);
}

TEST(PayrollTransactions, PostsIntoTheEmployeesTotalsAndBalances) {
  TransRun t;
  t.Config(Limits{});
  NewEmployee other = Employee12();
  other.number = "    13";
  t.WritePra({other, Employee12()});
  t.WritePrt({FullPay()});
  ConvertPayrollTransactions(t.run);
  const Bytes e = t.Employee(2);
  // What each total gains (cents): earnings 1-6; earning 9 (flag 1) to TOTAL[2];
  // earning 10 (no flag 2) to TOTAL[30]; earning 8 (flag 3) to TOTAL[4]; earning 7;
  // slot wages 1 and 5; deductions 1-4; deduction 5 (no flag 6) to TOTAL[20];
  // deduction 8 (flag 4) to TOTAL[32]; deductions 11 and 12 to TOTAL[25] and [26].
  double gain[35] = {};
  gain[1] = 47750;
  gain[2] = 900;
  gain[30] = 1100;
  gain[4] = 800;
  gain[5] = 700;
  gain[7] = 46000;
  gain[11] = 47000;
  gain[15] = 2852;
  gain[16] = 667;
  gain[17] = 300;
  gain[18] = 400;
  gain[20] = 500;
  gain[32] = 2000;
  gain[25] = 333;
  gain[26] = 150;
  for (int n = 1; n <= 34; ++n)
    EXPECT_EQ(Get(e, NewEmp::TOTAL, n), 100 * n + gain[n]) << "total " << n;
  // BALANCE[1]: 40 + ACCRUED[1] 3 - QUANTITY[5] 8, it drops by 5; BALANCE[2]: 16 + 4 - 1.
  EXPECT_EQ(Get(e, NewEmp::BALANCE, 1), 35);
  EXPECT_EQ(Get(e, NewEmp::BALANCE, 2), 19);
  // The rest of the record as it was; the other employee untouched.
  Bytes expected = PraRecord(Employee12());
  for (const Field* f : {&NewEmp::TOTAL, &NewEmp::BALANCE})
    std::copy(rec::Bytes(e.data(), *f), e.data() + f->End(), rec::Bytes(expected.data(), *f));
  EXPECT_EQ(e, expected);
  EXPECT_EQ(t.Employee(1), PraRecord(other));
  EXPECT_FALSE(t.run.AbortFlag);
}

TEST(PayrollTransactions, EmployerPaidSlotSixTaxIsNotADeduction) {
  for (char method : {'C', 'E'}) {
    SCOPED_TRACE(method);
    TransRun t;
    Limits l;
    l.method6 = method;
    t.Config(l);
    t.WritePra({Employee12()});
    t.WritePrt({FullPay()});
    ConvertPayrollTransactions(t.run);
    const Bytes r = t.Converted(1).at(0);
    EXPECT_EQ(Get(r, NewPrt::DEDUCTION, 11), method == 'E' ? 0 : 333);
    EXPECT_EQ(Get(r, NewPrt::EMPLOYER_AMOUNT, 5), method == 'E' ? 333 : 0);
    EXPECT_EQ(Num(r.data(), NewPrt::TOTAL_DEDUCTIONS), method == 'E' ? 7202 - 333 : 7202);
    EXPECT_EQ(Num(r.data(), NewPrt::NET_PAY), method == 'E' ? 51250 - 6869 : 51250 - 7202);
    EXPECT_EQ(Get(r, NewPrt::EMPLOYER_AMOUNT, 1), Get(r, NewPrt::DEDUCTION, 4));
  }
}

// Taxable wages by the configuration's two flags and the transaction's own ones; the
// employee's amounts count only for an employee that was found.
TEST(PayrollTransactions, TaxableWagesByTheFlags) {
  struct Case {
    bool add, subtract;
    bool earning_9_taxable, earning_10_taxable;
    std::uint8_t deduction_8_taxed;
    const char* number;
    double taxable;  // earnings 1-6 come to 47750 cents
  };
  for (Case c : {Case{true, false, true, false, 0, "12", 47750 + 12 + 900 - 2000},
                 Case{false, false, true, false, 0, "12", 47750 + 900 - 2000},
                 Case{true, true, false, true, 0, "12", 47750 + 12 + 1100 - 2000 - 7},
                 Case{false, true, false, false, 1, "12", 47750 - 7},
                 Case{true, true, true, true, 1, "99", 47750 + 900 + 1100}}) {
    SCOPED_TRACE(std::to_string(c.add) + std::to_string(c.subtract) + c.number);
    TransRun t;
    Limits l;
    l.add = c.add;
    l.subtract = c.subtract;
    t.Config(l);
    t.WritePra({Employee12()});
    OldPay p = FullPay();
    p.earning_9_taxable = c.earning_9_taxable;
    p.earning_10_taxable = c.earning_10_taxable;
    p.deduction_8_taxed = c.deduction_8_taxed;
    p.number = c.number;
    t.WritePrt({p});
    ConvertPayrollTransactions(t.run);
    EXPECT_EQ(Num(t.Converted(1).at(0).data(), NewPrt::TAXABLE_WAGES), c.taxable);
  }
}

// The transaction's flags choose the totals that earnings 8 to 10 and deduction 8 go to.
TEST(PayrollTransactions, FlagsChooseThePostingTargets) {
  TransRun t;
  t.Config(Limits{});
  NewEmployee e = Employee12();
  e.totals = {};
  t.WritePra({e});
  OldPay p = FullPay();
  p.earning_9_taxable = false;
  p.earning_10_taxable = true;
  p.deduction_8_taxed = 1;
  t.WritePrt({p});
  ConvertPayrollTransactions(t.run);
  const Bytes emp = t.Employee(1);
  EXPECT_EQ(Get(emp, NewEmp::TOTAL, 2), 0);
  EXPECT_EQ(Get(emp, NewEmp::TOTAL, 29), 900);
  EXPECT_EQ(Get(emp, NewEmp::TOTAL, 3), 1100);
  EXPECT_EQ(Get(emp, NewEmp::TOTAL, 30), 0);
  EXPECT_EQ(Get(emp, NewEmp::TOTAL, 4), 800);  // flag 3 is always set
  EXPECT_EQ(Get(emp, NewEmp::TOTAL, 31), 0);
  EXPECT_EQ(Get(emp, NewEmp::TOTAL, 22), 2000);
  EXPECT_EQ(Get(emp, NewEmp::TOTAL, 32), 0);
}

// Old records 2, 3 and 5 in use, 4 deleted; a retained record (STATUS 1) only with its
// flag. The count on the screen is the old record number.
TEST(PayrollTransactions, LiveRetainedAndDeletedRecords) {
  TransRun t;
  t.Config(Limits{});
  t.WritePra({Employee12()});
  auto pay = [](std::int16_t status, bool retain, const char* check) {
    OldPay p;
    p.status = status;
    p.retain = retain;
    p.check_text = check;
    return p;
  };
  t.WritePrt({pay(0, false, "A"), pay(0, true, "B"), pay(2, true, "X"), pay(0, false, "C"),
              pay(1, true, "D"), pay(1, false, "Y"), pay(-1, true, "Z")});
  t.m.screen.GotoXY(1, 9);
  ConvertPayrollTransactions(t.run);
  auto recs = t.Converted(4);
  ASSERT_EQ(recs.size(), 4u);
  const char* checks[4] = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rec::GetInt32(recs[i].data(), NewPrt::TRANS_NO), 100 * (i + 1) + 1);
    EXPECT_EQ(rec::GetText(recs[i].data(), NewPrt::CHECK_TEXT), checks[i]);
  }
  EXPECT_EQ(rec::GetByte(recs[3].data(), NewPrt::RETAIN_FLAG), 1);
  EXPECT_EQ(RowOf(t.m, 9), "CONVERT PAYROLL TRANSACTION:8");
  EXPECT_EQ(t.m.screen.WhereY(), 10);
}

// WAGE_LIMIT[2] of 1000 and a TOTAL[8] of 95000 cents: a pay of 10000 taxable cents
// leaves 5000 under the limit; the next pay of that employee none.
TEST(PayrollTransactions, SlotTwoWageLimitInCents) {
  TransRun t;
  Limits l;
  l.slot2 = 1000;
  t.Config(l);
  NewEmployee e;
  e.flags[5] = 1;  // FLAG[6]
  e.totals[7] = 95000;
  t.WritePra({e});
  OldPay p;
  p.earning_1 = "100";
  p.earning_2 = "0";
  p.deduction = {"0", "0", "0", "0", "0"};
  t.WritePrt({p, p});
  ConvertPayrollTransactions(t.run);
  auto recs = t.Converted(2);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(Num(recs[0].data(), NewPrt::TAXABLE_WAGES), 10000);
  EXPECT_EQ(Get(recs[0], NewPrt::SLOT_WAGES, 2), 5000);
  EXPECT_EQ(Get(recs[1], NewPrt::SLOT_WAGES, 2), 0);
  EXPECT_EQ(Get(t.Employee(1), NewEmp::TOTAL, 8), 100000);
}

// Two pays of one employee in one run: the second sees the totals the first raised.
TEST(PayrollTransactions, SecondPaySeesTheTotalsOfTheFirst) {
  TransRun t;
  Limits l;
  l.slot2 = 1000;
  l.slot6 = 1500;
  l.slot7 = 800;
  t.Config(l);
  NewEmployee e;
  e.flags[5] = e.flags[7] = e.flags[8] = 1;  // FLAG[6], FLAG[8], FLAG[9]
  t.WritePra({e});
  OldPay p;
  p.earning_1 = "600";
  p.earning_2 = "0";
  t.WritePrt({p, p});
  ConvertPayrollTransactions(t.run);
  auto recs = t.Converted(2);
  ASSERT_EQ(recs.size(), 2u);
  struct Slot {
    int k;
    double first, second, total;  // cents; the total is TOTAL[8], [12] or [13]
    int total_no;
  };
  for (Slot s : {Slot{2, 60000, 40000, 100000, 8}, Slot{6, 60000, 60000, 120000, 12},
                 Slot{7, 60000, 20000, 80000, 13}}) {
    SCOPED_TRACE(s.k);
    EXPECT_EQ(Get(recs[0], NewPrt::SLOT_WAGES, s.k), s.first);
    EXPECT_EQ(Get(recs[1], NewPrt::SLOT_WAGES, s.k), s.second);
    EXPECT_EQ(Get(t.Employee(1), NewEmp::TOTAL, s.total_no), s.total);
  }
}

// Slots 6 and 7 compare in currency units; past the limit they are what is left of it,
// never less than 0; without the employee's flag they stay 0.
TEST(PayrollTransactions, SlotsSixAndSevenAgainstTheirLimits) {
  struct Case {
    double total;  // TOTAL[12] and TOTAL[13], cents
    std::uint8_t flag;
    double slot;  // cents, for a pay of 1000.00 taxable against a limit of 7000
  };
  for (Case c : {Case{0, 1, 100000}, Case{600000, 1, 100000}, Case{650000, 1, 50000},
                 Case{699999, 1, 1}, Case{800000, 1, 0}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.total);
    TransRun t;
    Limits l;
    l.slot6 = l.slot7 = 7000;
    t.Config(l);
    NewEmployee e;
    e.flags[7] = e.flags[8] = c.flag;
    e.totals[11] = e.totals[12] = c.total;
    t.WritePra({e});
    OldPay p;
    p.earning_1 = "1000";
    p.earning_2 = "0";
    t.WritePrt({p});
    ConvertPayrollTransactions(t.run);
    const Bytes r = t.Converted(1).at(0);
    EXPECT_EQ(Get(r, NewPrt::SLOT_WAGES, 6), c.slot);
    EXPECT_EQ(Get(r, NewPrt::SLOT_WAGES, 7), c.slot);
  }
}

// A transaction whose employee is not in the table (no such number, or converted
// without a date) is converted without the employee: no limited wages, no employee
// amounts in the taxable wages, nothing posted.
TEST(PayrollTransactions, EmployeeNotInTheTable) {
  for (std::int32_t status : {0, 9}) {
    SCOPED_TRACE(status);
    TransRun t;
    Limits l;
    l.slot2 = l.slot6 = l.slot7 = 100000;
    t.Config(l);
    NewEmployee e = Employee12();
    e.status = status;
    e.flags[5] = e.flags[7] = e.flags[8] = 1;
    NewEmployee other = Employee12();
    other.number = "    14";
    t.WritePra({e, other});
    OldPay p = FullPay();
    if (status == 0) p.number = "13";
    t.WritePrt({p});
    const Bytes pra = t.dir.Read("ACME.PRA");
    ConvertPayrollTransactions(t.run);
    const Bytes r = t.Converted(1).at(0);
    EXPECT_EQ(Num(r.data(), NewPrt::TAXABLE_WAGES), 47750 + 900 - 2000);
    for (int k : {2, 6, 7}) EXPECT_EQ(Get(r, NewPrt::SLOT_WAGES, k), 0) << k;
    EXPECT_EQ(Num(r.data(), NewPrt::GROSS), 51250);
    EXPECT_EQ(t.dir.Read("ACME.PRA"), pra);
  }
}

TEST(PayrollTransactions, EmployeeNumbersMatchTheEmployeeFile) {
  TransRun t;
  t.Config(Limits{});
  NewEmployee e;
  e.number = "A7";
  t.WritePra({e});
  OldPay p;
  p.number = "a7";
  p.category = "ovt\x84";  // a with diaeresis becomes its capital
  t.WritePrt({p});
  ConvertPayrollTransactions(t.run);
  const Bytes r = t.Converted(1).at(0);
  EXPECT_EQ(rec::GetText(r.data(), NewPrt::EMPLOYEE_NO), "A7");
  EXPECT_EQ(rec::GetText(r.data(), NewPrt::CATEGORY), "OVT\x8E");
  EXPECT_EQ(Get(t.Employee(1), NewEmp::TOTAL, 1), 46000);  // found and posted
}

TEST(PayrollTransactions, MissingPeriodDayAndUnpaidGarbageDate) {
  TransRun t;
  t.Config(Limits{});
  t.WritePra({Employee12()});
  OldPay p;
  p.period_day = 0;
  p.period_month = 9;
  p.paid = 0;
  p.paid_day = 77;
  p.paid_month = 99;
  p.paid_year = 200;
  t.WritePrt({p});
  ConvertPayrollTransactions(t.run);
  const Bytes r = t.Converted(1).at(0);
  EXPECT_EQ(rec::GetInt32(r.data(), NewPrt::PERIOD_ENDING), 138792);  // 1 January 1980
  EXPECT_EQ(rec::GetInt32(r.data(), NewPrt::STATUS), 0);
  EXPECT_EQ(rec::GetByte(r.data(), NewPrt::PAID), 0);
  EXPECT_EQ(rec::GetInt32(r.data(), NewPrt::PAID_DATE), 0);
}

TEST(PayrollTransactions, DatesRepairedToTheMonthsEnd) {
  TransRun t;
  t.Config(Limits{});
  t.WritePra({Employee12()});
  OldPay p;
  p.period_day = 31;
  p.period_month = 3;
  p.paid_day = 30;
  p.paid_month = 2;
  p.paid_year = 88;
  t.WritePrt({p});
  ConvertPayrollTransactions(t.run);
  const Bytes r = t.Converted(1).at(0);
  EXPECT_EQ(rec::GetInt32(r.data(), NewPrt::PERIOD_ENDING), 141804);  // 31 March 1988 stays
  EXPECT_EQ(rec::GetInt32(r.data(), NewPrt::PAID_DATE), 141772);      // 28 February 1988
}

// An impossible date ends the run: the records written so far stay, the header stays
// zero, the postings made so far stay in the employee file.
TEST(PayrollTransactions, ImpossibleDatesEndTheRun) {
  struct Case {
    bool period;
    const char* line;
  };
  for (Case c : {Case{true, "Invalid transaction PERIOD_ENDING:30-13-88 CONVERSION ABORTED!"},
                 Case{false, "Invalid transaction PAID_DATE:30-14-88 CONVERSION ABORTED!"}}) {
    SCOPED_TRACE(c.line);
    TransRun t;
    t.Config(Limits{});
    NewEmployee e = Employee12();
    e.totals = {};
    t.WritePra({e});
    OldPay good, bad;
    if (c.period) {
      bad.period_day = 3;
      bad.period_month = 13;
    } else {
      bad.paid_day = 3;
      bad.paid_month = 14;
    }
    t.WritePrt({good, bad, good});
    t.m.screen.GotoXY(1, 9);
    EXPECT_THROW(ConvertPayrollTransactions(t.run), ProgramEnd);
    t.dos.CloseAll();
    auto recs = t.dir.Records("ACME.PRT", NewPrt::kSize);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0], Bytes(NewPrt::kSize, 0));
    EXPECT_EQ(rec::GetInt32(recs[1].data(), NewPrt::TRANS_NO), 101);
    EXPECT_EQ(Get(t.Employee(1), NewEmp::TOTAL, 1), 46000);  // the first pay only
    EXPECT_EQ(RowOf(t.m, 10), c.line);
  }
}

TEST(PayrollTransactions, OnlyHeadersGiveAZeroCountAndTheTableIsStillLoaded) {
  TransRun t;
  t.Config(Limits{});
  t.WritePra({Employee12()});
  t.WritePrt({});
  ConvertPayrollTransactions(t.run);
  EXPECT_EQ(t.dir.Read("ACME.PRT"), Bytes(NewPrt::kSize, 0));
  ASSERT_TRUE(t.run.Employees);
  EXPECT_EQ(t.run.Employees->EmployeeCount, 1);
  bool seen = false;
  for (const std::string& s : t.con.at_delay)
    seen = seen || Contains(s, "Loading Employee Accounts");
  EXPECT_TRUE(seen);
  // The start-up ran before the loop: its marker file is there for the end of the run.
  EXPECT_TRUE(t.dir.Exists("ORV.TMP"));
}

// Without an employee file the transactions are still converted and nothing is posted.
TEST(PayrollTransactions, MissingEmployeeFile) {
  TransRun t;
  t.Config(Limits{});
  t.WritePrt({FullPay(), FullPay()});
  ConvertPayrollTransactions(t.run);
  auto recs = t.Converted(2);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(Num(recs[1].data(), NewPrt::TAXABLE_WAGES), 47750 + 900 - 2000);
  EXPECT_FALSE(t.dir.Exists("ACME.PRA"));
  ASSERT_FALSE(t.con.at_tone.empty());
  EXPECT_TRUE(Contains(t.con.at_tone[0], "File not found")) << t.con.at_tone[0];
}

// A failed write of the employee is reported and leaves AbortFlag set; a good one
// clears it.
TEST(PayrollTransactions, PostingReportsAFailedEmployeeWrite) {
  TransRun t;
  t.WritePra({Employee12()});
  LoadEmployees(t.run);
  ASSERT_TRUE(FindEmployee(t.run, "    12"));
  ASSERT_TRUE(ReadEmployee(t.run, t.run.Employees->CurrentEmployee));
  Bytes pay(NewPrt::kSize, 0);
  rec::SetReal6(pay.data(), NewPrt::EARNING, Real6::FromDouble(500), 0);
  t.run.AbortFlag = true;
  PostToEmployee(t.run, pay.data());
  EXPECT_FALSE(t.run.AbortFlag);
  EXPECT_EQ(Get(t.Employee(1), NewEmp::TOTAL, 1), 100 + 500);

  std::filesystem::remove(t.dir / "ACME.PRA");
  PostToEmployee(t.run, pay.data());
  EXPECT_TRUE(t.run.AbortFlag);
  ASSERT_FALSE(t.con.at_tone.empty());
  EXPECT_TRUE(Contains(t.con.at_tone[0], "File not found")) << t.con.at_tone[0];
}

TEST(PayrollTransactions, IsLiveTransaction) {
  struct Case {
    std::int16_t status;
    bool retain, live;
  };
  for (Case c :
       {Case{0, false, true}, Case{0, true, true}, Case{1, true, true}, Case{1, false, false},
        Case{2, true, false}, Case{-1, true, false}, Case{256, true, false}}) {
    OldPay p;
    p.status = c.status;
    p.retain = c.retain;
    EXPECT_EQ(IsLiveTransaction(PrtRecord(p).data()), c.live) << c.status << c.retain;
  }
}

}  // namespace
}  // namespace orv::testing
