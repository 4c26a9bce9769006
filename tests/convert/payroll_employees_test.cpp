// The employee accounts: the new .PRA field by field, employee numbers, date repairs,
// the default account, the count and the closing note.
#include <gtest/gtest.h>

#include "convert/payroll/employee_number.h"
#include "convert/payroll/employees.h"
#include "payroll_fixtures.h"

namespace orv::testing {
namespace {

// Runs the employee converter on a scratch copy of the files and checks what it leaves behind.
// Write lays down ACME.EMP as a header plus one record per employee, the test sets PayrollState or
// OldPayrollConfig on the run where it matters, ConvertEmployees does the work, and Converted cuts
// ACME.PRA into records. Record 0 of the new file is a zero record, so the first converted
// employee is at index 1. Deleted employees get no new record, so the two files' indexes part
// after the first one.
struct EmployeeRun : PayrollRun {
  void Write(const std::vector<OldEmployee>& employees,
             const Bytes& header = Bytes(OldEmp::kSize, 0x11)) {
    // Record 0 of the old file is never an employee, so the header has to come first or the first
    // employee would be taken for it.
    std::vector<Bytes> recs{header};
    for (const OldEmployee& e : employees) recs.push_back(EmpRecord(e));
    dir.WriteRecords("ACME.EMP", recs);
  }
  std::vector<Bytes> Converted() { return dir.Records("ACME.PRA", NewEmp::kSize); }
};

TEST(PayrollEmployees, ConvertsTheRecordFieldByField) {
  EmployeeRun t;
  // The run's state differs from the employee's own "NJ", so the TAX_STATE check below can tell
  // which of the two was used.
  t.run.PayrollState = "NY";
  OldEmployee e;
  // Not zero, so the default account stays out of play, and negative, so the widening from 16 to
  // 32 bits must keep the sign.
  e.account = -321;
  t.Write({e});
  ConvertEmployees(t.run);
  ASSERT_EQ(t.dir.Read("ACME.PRA").size(), 2u * NewEmp::kSize);
  auto recs = t.Converted();
  EXPECT_EQ(recs[0], Bytes(NewEmp::kSize, 0));
  const Bytes& r = recs[1];
  const std::uint8_t* p = r.data();
  EXPECT_EQ(rec::GetInt32(p, NewEmp::STATUS), 0);
  EXPECT_EQ(rec::GetText(p, NewEmp::EMPLOYEE_NO), "    12");
  EXPECT_EQ(rec::GetByte(p, NewEmp::MARK), '*');
  EXPECT_EQ(rec::GetText(p, NewEmp::NAME), "JOHN SMITH");
  EXPECT_EQ(rec::GetText(p, NewEmp::ADDRESS_1), "1 ELM ST");
  EXPECT_EQ(rec::GetText(p, NewEmp::ADDRESS_2), "APT 2");
  EXPECT_EQ(rec::GetText(p, NewEmp::CITY), "TROY");
  EXPECT_EQ(rec::GetText(p, NewEmp::STATE), "NJ");
  EXPECT_EQ(rec::GetText(p, NewEmp::ZIP), "12180");
  EXPECT_EQ(rec::GetText(p, NewEmp::ID_TEXT_1), "123-45-6789");
  EXPECT_EQ(rec::GetText(p, NewEmp::ID_TEXT_2), "DL-555");
  EXPECT_EQ(rec::GetByte(p, NewEmp::CODE_1), 'M');
  EXPECT_EQ(rec::GetByte(p, NewEmp::CODE_2), 2);
  EXPECT_EQ(rec::GetText(p, NewEmp::CATEGORY), "HRLY");
  // Counting from 138792 for 1 January 1980, seven years with two leap days add 2557 and the way
  // to 15 June adds 165, which gives 141514.
  EXPECT_EQ(rec::GetInt32(p, NewEmp::EMPLOYEE_DATE), 141514);  // 15 June 1987
  EXPECT_EQ(rec::GetByte(p, NewEmp::CODE_3), 'H');
  EXPECT_EQ(rec::GetByte(p, NewEmp::CODE_4), 'W');
  const double values[4] = {12.5, 18.75, 40, 40};  // VALUE[4] repeats the old VALUE[3]
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Num(p, NewEmp::VALUE, k), values[k]) << k;
  // The nine old flags hold 1 to 9, so two flags swapped on the way would show.
  for (int k = 0; k < 9; ++k)
    EXPECT_EQ(rec::GetByte(p, NewEmp::FLAG, k), k + 1) << "flag " << k + 1;
  const double amounts[7] = {1, 2.5, 3, 4, 5, 0, 0};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(Num(p, NewEmp::AMOUNT, k), amounts[k]) << k;
  EXPECT_EQ(Num(p, NewEmp::VALUE_5), 55);
  // 66.6 has no exact binary form, so the comparison is made after rounding to Real6 and not as a
  // double.
  EXPECT_EQ(rec::GetReal6(p, NewEmp::VALUE_6), Real6::FromDouble(66.6));
  // This field turns into cents, 12.34 to 1234, while the amounts above keep their currency units.
  EXPECT_EQ(Num(p, NewEmp::CENTS_VALUE), 1234);
  EXPECT_EQ(rec::GetText(p, NewEmp::TAX_STATE), "NY");
  EXPECT_EQ(rec::GetInt32(p, NewEmp::EMPLOYEE_GL_ACCOUNT), -321);
  // Totals start at zero even though the old record carries twelve beginning balances of 7; only
  // the posting of transactions raises them.
  for (int n = 0; n < 34; ++n) EXPECT_EQ(Num(p, NewEmp::TOTAL, n), 0) << "total " << n + 1;
  EXPECT_EQ(Num(p, NewEmp::BALANCE, 0), 40);
  EXPECT_EQ(Num(p, NewEmp::BALANCE, 1), 16);
  // The old record is full of nonzero filler, so the gaps of the new one must come out zero and
  // not carry old bytes over.
  EXPECT_TRUE(UnlistedBytesZero(r, NewEmp::kFields));
  // The old file stays where it is, for the end of the run to delete.
  EXPECT_EQ(t.dir.Read("ACME.EMP").size(), 2u * OldEmp::kSize);
}

TEST(PayrollEmployees, NumbersUpperCasedAndNumericOnesRightAligned) {
  struct Case {
    const char* old_number;
    const char* new_number;
  };
  // Only a number above zero is padded to six places: "12" gets four blanks, while "0" and "-3"
  // stay at the left. "7b" is not a number and is merely upper-cased, and the last case needs the
  // DOS code page, where 0x81 has its capital at 0x9A.
  for (Case c : {Case{"12", "    12"}, Case{"a7", "A7"}, Case{"0", "0"}, Case{"-3", "-3"},
                 Case{"1234", "  1234"}, Case{"0.5", "   0.5"}, Case{"7b", "7B"}, Case{"", ""},
                 Case{"\x81x", "\x9AX"}}) {
    SCOPED_TRACE(c.old_number);
    EXPECT_EQ(NewEmployeeNumber(c.old_number), c.new_number);
  }
  // The same numbers through the converter.
  EmployeeRun t;
  OldEmployee a, b, c;
  a.number = "12";
  b.number = "a7";
  c.number = "0";
  t.Write({a, b, c});
  ConvertEmployees(t.run);
  auto recs = t.Converted();
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(rec::GetText(recs[1].data(), NewEmp::EMPLOYEE_NO), "    12");
  EXPECT_EQ(rec::GetText(recs[2].data(), NewEmp::EMPLOYEE_NO), "A7");
  EXPECT_EQ(rec::GetText(recs[3].data(), NewEmp::EMPLOYEE_NO), "0");
}

TEST(PayrollEmployees, DatesRepairedAndAMissingDayMarked) {
  struct Case {
    int day, month, year;
    std::int32_t day_number;
    std::int32_t status;
  };
  // A day of 0 alone means no date, whatever month and year say. A day past the month's end is
  // pulled back to it, and 30 February 1988 becomes the 28th although 1988 is a leap year.
  for (Case c : {Case{0, 7, 85, 138792, 9},   // no date: 1 January 1980, not loaded later
                 Case{31, 4, 89, 142199, 0},  // 30 April 1989
                 Case{30, 2, 88, 141772, 0},  // 28 February 1988
                 Case{15, 6, 87, 141514, 0}}) {
    SCOPED_TRACE(c.day);
    EmployeeRun t;
    OldEmployee e;
    e.day = c.day;
    e.month = c.month;
    e.year = c.year;
    t.Write({e});
    ConvertEmployees(t.run);
    auto recs = t.Converted();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(rec::GetInt32(recs[1].data(), NewEmp::EMPLOYEE_DATE), c.day_number);
    EXPECT_EQ(rec::GetInt32(recs[1].data(), NewEmp::STATUS), c.status);
  }
}

TEST(PayrollEmployees, ImpossibleDateEndsTheRunKeepingTheRecordsWritten) {
  EmployeeRun t;
  OldEmployee good, bad, after;
  // The day is valid and only the month is impossible. The message below still shows day 30, so
  // the day has already been changed when the date is refused.
  bad.day = 5;
  bad.month = 13;
  t.Write({good, bad, after});
  t.m.screen.GotoXY(1, 9);
  EXPECT_THROW(ConvertEmployees(t.run), ProgramEnd);
  // The exception leaves the run's files open, so they are closed before the size of the new file
  // is checked.
  t.dos.CloseAll();
  // The zero record and the good employee; the one after the bad date is never reached.
  EXPECT_EQ(t.dir.Read("ACME.PRA").size(), 2u * NewEmp::kSize);
  EXPECT_EQ(RowOf(t.m, 10), "Invalid transaction date:30-13-87 CONVERSION ABORTED!");
}

TEST(PayrollEmployees, DefaultAccountFromTheConvertedConfiguration) {
  struct Case {
    std::int16_t old_account;
    std::int16_t default_account;  // of the old configuration; 0: none converted
    std::int32_t account;
  };
  for (Case c :
       {Case{0, 500, 500}, Case{0, 0, 0}, Case{77, 500, 77}, Case{-5, 500, -5}, Case{0, -9, -9}}) {
    SCOPED_TRACE(c.old_account);
    EmployeeRun t;
    // With 0 the old configuration in the run is left as it was set up, which stands for a set
    // without one.
    if (c.default_account != 0) {
      OldConfig cfg;
      cfg.default_account = c.default_account;
      Bytes prf = PrfRecord(cfg);
      // The converter takes the default account from this buffer in the run; the test writes no
      // configuration file.
      std::copy(prf.begin(), prf.end(), t.run.OldPayrollConfig.begin());
    }
    OldEmployee e;
    e.account = c.old_account;
    t.Write({e});
    ConvertEmployees(t.run);
    EXPECT_EQ(rec::GetInt32(t.Converted()[1].data(), NewEmp::EMPLOYEE_GL_ACCOUNT), c.account);
  }
}

// Deleted employees count but give no record; the count shows the old record number
// plus 2 after each converted employee and is erased at the end.
TEST(PayrollEmployees, DeletedSkippedCountShownAfterWritesThenErased) {
  EmployeeRun t;
  OldEmployee live, deleted;
  deleted.status = 1;
  deleted.name = "GONE";
  // Old records 1 and 3 are live, so the counts shown are 1 + 2 = 3 and 3 + 2 = 5, and the deleted
  // records 2 and 4 show none.
  t.Write({live, deleted, live, deleted});
  t.m.screen.GotoXY(1, 9);
  ConvertEmployees(t.run);
  auto recs = t.Converted();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(rec::GetText(recs[2].data(), NewEmp::NAME), "JOHN SMITH");
  std::vector<std::string> counts;
  for (const std::string& s : t.con.at_present) {
    auto at = s.find("CONVERT EMPLOYEE ACCOUNTS:");
    if (at == std::string::npos) continue;
    // 26 is the length of the label, so this takes what follows the colon up to the end of the
    // row.
    std::string rest = s.substr(at + 26, s.find('\n', at) - at - 26);
    // The label also stands without a count, and one screen can be presented more than once, so
    // blanks and repeats are dropped.
    if (!rest.empty() && (counts.empty() || counts.back() != rest)) counts.push_back(rest);
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"3", "5"}));
  EXPECT_EQ(RowOf(t.m, 9), "CONVERT EMPLOYEE ACCOUNTS:");
  EXPECT_EQ(t.m.screen.WhereY(), 10);
}

TEST(PayrollEmployees, ClosingNoteLooksAtTheLastRecordReadOnly) {
  struct Case {
    const char* what;
    std::vector<OldEmployee> employees;
    Bytes header;
    bool note;
  };
  OldEmployee plain, with_balance, deleted_with_balance;
  with_balance.beginning_balance = "150";
  // One cent is enough for the note, as the test is for a balance above zero.
  deleted_with_balance.beginning_balance = "0.01";
  deleted_with_balance.status = 3;
  OldEmployee negative = with_balance;
  negative.beginning_balance = "-20";
  // Without employees the header is itself the last record, so its balance must be known; the
  // usual 0x11 filler would not do here.
  const Bytes zeros(OldEmp::kSize, 0);
  const std::vector<Case> cases = {
      {"last has a balance", {plain, with_balance}, zeros, true},
      {"only an earlier one has", {with_balance, plain}, zeros, false},
      {"last is deleted with a balance", {plain, deleted_with_balance}, zeros, true},
      {"negative", {negative}, zeros, false},
      {"no employees, header of zeros", {}, zeros, false},
      {"no employees, header with a balance", {}, EmpRecord(with_balance), true},
      {"employees after such a header", {plain}, EmpRecord(with_balance), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRun t;
    t.Write(c.employees, c.header);
    t.m.screen.GotoXY(1, 9);
    ConvertEmployees(t.run);
    EXPECT_EQ(RowOf(t.m, 9), "CONVERT EMPLOYEE ACCOUNTS:");
    EXPECT_EQ(RowOf(t.m, 10), c.note ? std::string(kBeginningBalanceNote) : "");
    // The note takes row 10 and moves the cursor one row further down.
    EXPECT_EQ(t.m.screen.WhereY(), c.note ? 11 : 10);
  }
}

TEST(PayrollEmployees, OnlyDeletedEmployeesGiveTheZeroRecordOnly) {
  EmployeeRun t;
  OldEmployee deleted;
  // A negative status counts as deleted too, like the positive ones in the tests above.
  deleted.status = -1;
  t.Write({deleted, deleted});
  ConvertEmployees(t.run);
  EXPECT_EQ(t.dir.Read("ACME.PRA"), Bytes(NewEmp::kSize, 0));
}

}  // namespace
}  // namespace orv::testing
