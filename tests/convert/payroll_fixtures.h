/*
 * Lets a test describe a payroll record by the few values it cares about and get the raw bytes a
 * converter reads. Each value struct has defaults for an ordinary record, and the matching builder
 * writes them, with fixed values for the remaining fields it sets, at the offsets the layout
 * tables give. Old records start from a nonzero filler, so bytes taken from the wrong place are
 * noticed, while the new employee record starts from zeros. Num, UnlistedBytesZero and RowOf serve
 * the other direction and turn converted records and screen rows into values to compare.
 */
#pragma once
// Old and new payroll records built from field values, through the layout tables, and a
// test machine that notes the pop-ups while they stand.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/bcd_encode.h"
#include "common/layout.h"
#include "convert/payroll/employee_layout.h"
#include "convert/payroll/prf_layout.h"
#include "convert/payroll/prt_layout.h"
#include "convert/payroll/tax_layout.h"
#include "support/test_run.h"
#include "support/watching_run.h"

namespace orv::testing {

// A packed-decimal field from a decimal text ("12.34").
inline void PutBcd(std::uint8_t* r, const Field& f, const std::string& decimal, int i = 0) {
  // The whole encoded value is copied whatever size the field has, so f must be a packed-decimal
  // field; i picks the element of an array field, counted from 0.
  Bcd10Bytes b = EncodeBcd(decimal);
  std::copy(b.begin(), b.end(), rec::Bytes(r, f, i));
}

// The value of a Real6 field as a double (every value in these tests is exact).
inline double Num(const std::uint8_t* r, const Field& f, int i = 0) {
  // Meant for equality checks, so only for values a Real6 holds exactly; others, such as 66.6, are
  // compared as Real6.
  return rec::GetReal6(r, f, i).ToDouble();
}

// Whether every byte of a record that no field of its layout covers is zero.
inline bool UnlistedBytesZero(const Bytes& r, std::span<const Field> fields) {
  // One mark per byte, so fields may come in any order. The fields must lie within the record,
  // since the marks are set without a range check.
  std::vector<bool> covered(r.size(), false);
  for (const Field& f : fields)
    for (std::uint32_t b = f.offset; b < f.End(); ++b) covered[b] = true;
  // Bytes inside a field are not judged here, even when they are wrong; the field checks of the
  // test have to do that.
  for (std::size_t b = 0; b < r.size(); ++b)
    if (!covered[b] && r[b] != 0) return false;
  return true;
}

// The old payroll configuration.
struct OldConfig {
  std::string state = "NY";
  // Used for employees whose own account is 0.
  std::int16_t default_account = 500;
  bool print_field_1 = true;
  bool print_address = true;
  std::int16_t payee_row = 20;
  std::int16_t payee_column = 5;
  bool slot6_employer = false;
  // Runs in step with wage_limit: element k of both goes into tax group k. Rates are fractions, so
  // 0.062 is 6.2 percent.
  std::array<std::string, 5> rate = {"0.062", "0.0145", "0.034", "0.005", "0.01"};
  std::array<std::string, 5> wage_limit = {"45000", "1000", "7000", "8000", "9999"};
};

inline Bytes PrfRecord(const OldConfig& c) {
  Bytes r(OldPrf::kSize, 0x5A);  // the bytes that are not read are not zero either
  std::uint8_t* p = r.data();
  rec::SetText(p, OldPrf::ID_NUMBER_1, "13-1234567");
  rec::SetText(p, OldPrf::ID_NUMBER_2, "NY-998877");
  rec::SetText(p, OldPrf::NAME, "ACME TRADING CO");
  rec::SetText(p, OldPrf::ADDRESS_1, "12 MAIN STREET");
  rec::SetText(p, OldPrf::ADDRESS_2, "SUITE 4");
  rec::SetText(p, OldPrf::CITY, "ALBANY");
  rec::SetText(p, OldPrf::STATE, c.state);
  rec::SetText(p, OldPrf::ZIP, "12207");
  rec::SetInt16(p, OldPrf::CONFIG_NUMBER, 3);
  // A fraction, a whole number, a negative one and zero, so that sign and scale are both put to
  // the test.
  const char* amounts[4] = {"1.5", "250", "-3.25", "0"};
  for (int i = 0; i < 4; ++i) PutBcd(p, OldPrf::CONFIG_AMOUNT, amounts[i], i);
  for (int k = 0; k < 5; ++k) {
    // The fields of a tax group count their offsets from the start of the group, so the setters
    // below take g and not p.
    std::uint8_t* g = rec::Bytes(p, OldPrf::TAX_GROUP, k);
    PutBcd(g, OldPrfTaxGroup::RATE, c.rate[k]);
    PutBcd(g, OldPrfTaxGroup::WAGE_LIMIT, c.wage_limit[k]);
    // Every group gets accounts of its own, 2120 and -6120 for k = 2, so a mixed-up group or a
    // lost sign shows.
    rec::SetInt16(g, OldPrfTaxGroup::ACCOUNT_A, static_cast<std::int16_t>(2100 + 10 * k));
    rec::SetInt16(g, OldPrfTaxGroup::ACCOUNT_B, static_cast<std::int16_t>(-(6100 + 10 * k)));
  }
  rec::SetInt16(p, OldPrf::GL_ACCOUNT_1, 1010);
  rec::SetInt16(p, OldPrf::GL_ACCOUNT_2, 1020);
  rec::SetInt16(p, OldPrf::GL_ACCOUNT_3, 1030);
  rec::SetInt16(p, OldPrf::DEFAULT_GL_ACCOUNT, c.default_account);
  rec::SetBool(p, OldPrf::PRINT_FIELD_1, c.print_field_1);
  rec::SetBool(p, OldPrf::PRINT_ADDRESS, c.print_address);
  rec::SetInt16(p, OldPrf::PAYEE_ROW, c.payee_row);
  rec::SetInt16(p, OldPrf::PAYEE_COLUMN, c.payee_column);
  rec::SetInt16(p, OldPrf::GL_ACCOUNT_4, 1040);
  rec::SetBool(p, OldPrf::SLOT6_EMPLOYER, c.slot6_employer);
  return r;
}

inline Bytes PrkRecord(std::int16_t account, const std::string& check_no) {
  // Everything but the account and the check number stays filler.
  Bytes r(OldPrk::kSize, 0x33);
  rec::SetInt16(r.data(), OldPrk::CHECK_ACCOUNT, account);
  PutBcd(r.data(), OldPrk::CHECK_NO, check_no);
  return r;
}

// An old employee.
struct OldEmployee {
  // 0 is a live employee; any other value tried in the tests counts as deleted.
  std::int16_t status = 0;
  // Converted to "    12", the default number of NewEmployee.
  std::string number = "12";
  std::string name = "JOHN SMITH";
  // Lower case on purpose, as the converter has to turn it into capitals.
  std::string category = "hrly";
  // The year counts from 1900. Nothing is checked here, so a test can ask for day 0 or month 13.
  int day = 15, month = 6, year = 87;
  // 0 asks for the default account of the configuration.
  std::int16_t account = 0;
  std::string amount_6 = "0";
  std::string amount_7 = "0";
  std::string balance_1 = "40";
  std::string balance_2 = "16";
  // The balance that decides the closing note of the employee converter, apart from the twelve in
  // BEGINNING_BALANCES.
  std::string beginning_balance = "0";
  std::array<std::uint8_t, 9> flags = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // FLAG[1..9]
};

inline Bytes EmpRecord(const OldEmployee& e) {
  Bytes r(OldEmp::kSize, 0x5A);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldEmp::STATUS, e.status);
  rec::SetText(p, OldEmp::EMPLOYEE_NO, e.number);
  rec::SetByte(p, OldEmp::MARK, '*');
  rec::SetText(p, OldEmp::NAME, e.name);
  rec::SetText(p, OldEmp::ADDRESS_1, "1 ELM ST");
  rec::SetText(p, OldEmp::ADDRESS_2, "APT 2");
  rec::SetText(p, OldEmp::CITY, "TROY");
  rec::SetText(p, OldEmp::STATE, "NJ");
  rec::SetText(p, OldEmp::ZIP, "12180");
  rec::SetText(p, OldEmp::ID_TEXT_1, "123-45-6789");
  rec::SetByte(p, OldEmp::CODE_1, 'M');
  rec::SetByte(p, OldEmp::CODE_2, 2);
  rec::SetText(p, OldEmp::CATEGORY, e.category);
  rec::SetByte(p, OldEmp::DATE_DAY, static_cast<std::uint8_t>(e.day));
  rec::SetByte(p, OldEmp::DATE_MONTH, static_cast<std::uint8_t>(e.month));
  rec::SetByte(p, OldEmp::DATE_YEAR, static_cast<std::uint8_t>(e.year));
  rec::SetByte(p, OldEmp::CODE_3, 'H');
  rec::SetByte(p, OldEmp::CODE_4, 'W');
  // The old record has three of these; the new one has four and repeats the third.
  PutBcd(p, OldEmp::VALUE, "12.5", 0);
  PutBcd(p, OldEmp::VALUE, "18.75", 1);
  PutBcd(p, OldEmp::VALUE, "40", 2);
  rec::SetText(p, OldEmp::ID_TEXT_2, "DL-555");
  rec::SetByte(p, OldEmp::FLAG_1, e.flags[0]);
  rec::SetByte(p, OldEmp::FLAG_2, e.flags[1]);
  rec::SetByte(p, OldEmp::FLAG_3, e.flags[2]);
  // The old layout keeps flags 1 to 3 as single fields and the rest as an array, so k = 0 writes
  // flag 4 and k = 5 writes flag 9.
  for (int k = 0; k < 6; ++k) rec::SetByte(p, OldEmp::FLAG_4_TO_9, e.flags[3 + k], k);
  const char* amounts[7] = {"1", "2.5", "3", "4", "5", "0", "0"};
  for (int k = 0; k < 7; ++k) PutBcd(p, OldEmp::AMOUNT, amounts[k], k);
  // Must follow the loop, which has just written "0" into these two elements.
  PutBcd(p, OldEmp::AMOUNT, e.amount_6, 5);
  PutBcd(p, OldEmp::AMOUNT, e.amount_7, 6);
  PutBcd(p, OldEmp::VALUE_5, "55");
  PutBcd(p, OldEmp::VALUE_6, "66.6");
  // Sevens that no converted field is expected to hold, so they show up if they are taken for the
  // beginning balance or a total.
  for (int k = 0; k < 12; ++k) PutBcd(p, OldEmp::BEGINNING_BALANCES, "7", k);
  PutBcd(p, OldEmp::BEGINNING_BALANCE, e.beginning_balance);
  PutBcd(p, OldEmp::BALANCE, e.balance_1, 0);
  PutBcd(p, OldEmp::BALANCE, e.balance_2, 1);
  PutBcd(p, OldEmp::CENTS_VALUE, "12.34");
  rec::SetInt16(p, OldEmp::EMPLOYEE_GL_ACCOUNT, e.account);
  return r;
}

// A new employee record as the employee converter writes it, for the table and the
// posting. Totals and balances in cents, amounts in currency units.
struct NewEmployee {
  // With 9, the mark for a missing date, the employee is not loaded into the table and
  // transactions do not find it.
  std::int32_t status = 0;
  // Already in converted form: the lookup compares converted numbers, so a plain "12" here would
  // not match a transaction's "    12".
  std::string number = "    12";
  std::string name = "JOHN SMITH";
  std::string zip = "12180";
  std::uint8_t code_4 = 'W';
  // All off by default. Elements 5, 7 and 8 switch on the limited wages of slots 2, 6 and 7.
  std::array<std::uint8_t, 9> flags{};  // FLAG[1..9]
  double amount_6 = 0, amount_7 = 0;
  // Counted from 0, so TOTAL[8] is totals[7].
  std::array<double, 34> totals{};  // TOTAL[1..34]
  double balance_1 = 0, balance_2 = 0;
};

inline Bytes PraRecord(const NewEmployee& e) {
  // Zeros and not filler, so a test can compare a whole record before and after the posting.
  Bytes r(NewEmp::kSize, 0);
  std::uint8_t* p = r.data();
  rec::SetInt32(p, NewEmp::STATUS, e.status);
  rec::SetText(p, NewEmp::EMPLOYEE_NO, e.number);
  rec::SetText(p, NewEmp::NAME, e.name);
  rec::SetText(p, NewEmp::ZIP, e.zip);
  rec::SetByte(p, NewEmp::CODE_4, e.code_4);
  for (int k = 0; k < 9; ++k) rec::SetByte(p, NewEmp::FLAG, e.flags[k], k);
  // Elements 5 and 6 are AMOUNT[6] and AMOUNT[7]; the first five stay zero.
  rec::SetReal6(p, NewEmp::AMOUNT, Real6::FromDouble(e.amount_6), 5);
  rec::SetReal6(p, NewEmp::AMOUNT, Real6::FromDouble(e.amount_7), 6);
  for (int n = 0; n < 34; ++n) rec::SetReal6(p, NewEmp::TOTAL, Real6::FromDouble(e.totals[n]), n);
  rec::SetReal6(p, NewEmp::BALANCE, Real6::FromDouble(e.balance_1), 0);
  rec::SetReal6(p, NewEmp::BALANCE, Real6::FromDouble(e.balance_2), 1);
  return r;
}

// An old payroll transaction; amounts are decimal texts in currency units.
struct OldPay {
  // 0 is live, 1 only together with retain, and the other values tried are dropped.
  std::int16_t status = 0;
  std::string number = "12";
  std::string category = "reg";
  int period_day = 15, period_month = 1, period_year = 88;
  // There is no third quantity in the old record, and the new one is expected to hold 0 there.
  std::string quantity_1 = "40", quantity_2 = "2", quantity_4 = "1", quantity_5 = "8",
              quantity_6 = "3";
  std::string earning_1 = "400", earning_2 = "60", earning_4 = "0", earning_5 = "0",
              earning_6 = "0";
  std::string earning_7 = "0", earning_8 = "0", earning_9 = "0", earning_10 = "0";
  bool earning_9_taxable = false, earning_10_taxable = false;
  std::array<std::string, 5> deduction = {"28.52", "6.67", "0", "0", "0"};  // DEDUCTION[1..5]
  std::string deduction_8 = "0";
  // With 0 the deduction is taken off the taxable wages; with 1 it is not.
  std::uint8_t deduction_8_taxed = 1;
  std::string employer_2 = "0", employer_4 = "0", slot6_tax = "0", deduction_12 = "0";
  std::string accrued_1 = "3", accrued_2 = "0", other_value = "0";
  // Element b is OLD_ACCOUNT[b + 1], and all are 0 unless a test sets them.
  std::array<std::int16_t, 18> accounts{};
  // With 0 the paid date is ignored, so even day 77 of month 99 does no harm and gives a date of
  // 0.
  std::uint8_t paid = 1;
  int paid_day = 16, paid_month = 1, paid_year = 88;
  std::string check_text = "1001";
  std::uint8_t paid_code = 'C';
  bool retain = false;
  // The sum of the default earnings, 400 and 60.
  std::string slot_wages_1 = "460", slot_wages_5 = "0";
};

inline Bytes PrtRecord(const OldPay& t) {
  Bytes r(OldPrt::kSize, 0x5A);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldPrt::STATUS, t.status);
  rec::SetText(p, OldPrt::EMPLOYEE_NO, t.number);
  // Kept to one byte without a check, so impossible days and months reach the converter as the
  // test gave them.
  rec::SetByte(p, OldPrt::PERIOD_DAY, static_cast<std::uint8_t>(t.period_day));
  rec::SetByte(p, OldPrt::PERIOD_MONTH, static_cast<std::uint8_t>(t.period_month));
  rec::SetByte(p, OldPrt::PERIOD_YEAR, static_cast<std::uint8_t>(t.period_year));
  PutBcd(p, OldPrt::QUANTITY_1, t.quantity_1);
  PutBcd(p, OldPrt::QUANTITY_2, t.quantity_2);
  PutBcd(p, OldPrt::QUANTITY_4, t.quantity_4);
  PutBcd(p, OldPrt::QUANTITY_5, t.quantity_5);
  PutBcd(p, OldPrt::QUANTITY_6, t.quantity_6);
  PutBcd(p, OldPrt::EARNING_9, t.earning_9);
  rec::SetBool(p, OldPrt::EARNING_9_TAXABLE, t.earning_9_taxable);
  PutBcd(p, OldPrt::EARNING_10, t.earning_10);
  rec::SetBool(p, OldPrt::EARNING_10_TAXABLE, t.earning_10_taxable);
  PutBcd(p, OldPrt::EARNING_1, t.earning_1);
  PutBcd(p, OldPrt::EARNING_2, t.earning_2);
  PutBcd(p, OldPrt::EARNING_4, t.earning_4);
  PutBcd(p, OldPrt::EARNING_5, t.earning_5);
  PutBcd(p, OldPrt::EARNING_6, t.earning_6);
  PutBcd(p, OldPrt::EARNING_8, t.earning_8);
  PutBcd(p, OldPrt::EARNING_7, t.earning_7);
  for (int d = 0; d < 5; ++d) PutBcd(p, OldPrt::DEDUCTION_1_TO_5, t.deduction[d], d);
  PutBcd(p, OldPrt::DEDUCTION_8, t.deduction_8);
  PutBcd(p, OldPrt::EMPLOYER_AMOUNT_2, t.employer_2);
  PutBcd(p, OldPrt::EMPLOYER_AMOUNT_4, t.employer_4);
  PutBcd(p, OldPrt::SLOT6_TAX, t.slot6_tax);
  PutBcd(p, OldPrt::DEDUCTION_12, t.deduction_12);
  PutBcd(p, OldPrt::ACCRUED_1, t.accrued_1);
  PutBcd(p, OldPrt::ACCRUED_2, t.accrued_2);
  rec::SetText(p, OldPrt::CATEGORY, t.category);
  PutBcd(p, OldPrt::OTHER_VALUE, t.other_value);
  for (int b = 0; b < 18; ++b) rec::SetInt16(p, OldPrt::OLD_ACCOUNT, t.accounts[b], b);
  rec::SetByte(p, OldPrt::PAID, t.paid);
  rec::SetByte(p, OldPrt::PAID_DAY, static_cast<std::uint8_t>(t.paid_day));
  rec::SetByte(p, OldPrt::PAID_MONTH, static_cast<std::uint8_t>(t.paid_month));
  rec::SetByte(p, OldPrt::PAID_YEAR, static_cast<std::uint8_t>(t.paid_year));
  rec::SetText(p, OldPrt::CHECK_TEXT, t.check_text);
  rec::SetByte(p, OldPrt::PAID_CODE, t.paid_code);
  rec::SetBool(p, OldPrt::RETAIN_FLAG, t.retain);
  PutBcd(p, OldPrt::SLOT_WAGES_1, t.slot_wages_1);
  PutBcd(p, OldPrt::SLOT_WAGES_5, t.slot_wages_5);
  rec::SetByte(p, OldPrt::DEDUCTION_8_TAXED, t.deduction_8_taxed);
  return r;
}

// A payroll run: the conversion run that notes the pop-ups while they stand.
using PayrollRun = WatchedRun;

// The text of a screen row without its trailing blanks.
inline std::string RowOf(const Machine& m, int row) {
  // Rows are numbered as for GotoXY, and a row of blanks gives an empty string.
  std::string s = m.screen.RowText(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace orv::testing
