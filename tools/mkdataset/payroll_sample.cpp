// The Payroll files of the sample set: the payroll configuration .PRF with its check
// numbers .PRK, the withholding tables .TAX, the employees .EMP and the payroll
// transactions .PRT of early 1988.
//
// Employees earn at different rates, so that some pass the wage limits of slots 2 and 6
// within the pays on file and some stay below them; each is paid several times. There
// are a deleted employee, an employee without a hiring date (converted but not loaded,
// so its pays are not posted), a lower-case employee number and a last employee with a
// beginning balance (the closing note). The transactions hold retained records, records
// marked 1 without the retain flag and deleted ones, a pay without a period day, unpaid
// pays with a garbage paid date, and a pay of an employee number that nobody has.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bcd_encode.h"
#include "common/layout.h"
#include "convert/payroll/employee_layout.h"
#include "convert/payroll/prf_layout.h"
#include "convert/payroll/prt_layout.h"
#include "convert/payroll/tax_layout.h"
#include "tools/mkdataset/sample.h"

namespace orv::sample {
namespace {

using Record = std::vector<std::uint8_t>;

void PutCents(std::uint8_t* r, const Field& f, std::int64_t cents, int i = 0) {
  const Bcd10Bytes b = EncodeBcdCents(cents);
  std::copy(b.begin(), b.end(), rec::Bytes(r, f, i));
}
void PutDecimal(std::uint8_t* r, const Field& f, const std::string& decimal, int i = 0) {
  const Bcd10Bytes b = EncodeBcd(decimal);
  std::copy(b.begin(), b.end(), rec::Bytes(r, f, i));
}

// The tax groups of the configuration: rate, wage limit (currency units), accounts.
struct TaxGroup {
  const char* rate;
  const char* wage_limit;
  std::int16_t account_a, account_b;
};
constexpr TaxGroup kTaxGroups[5] = {
    {"0.0751", "45000", 2210, 6210},  // slot 1
    {"0.008", "7000", 2220, 6220},    // slot 2: a wage limit that the pays pass
    {"0.027", "9000", 2230, 6230},    // slot 5
    {"0.005", "12000", 2240, 6240},   // slot 6: paid by the employer
    {"0.01", "0", 2250, 6250},        // only its accounts are converted
};

void WritePrf(const Context& c) {
  Record header(OldPrf::kSize, 0), r(OldPrf::kSize, 0);
  std::uint8_t* p = r.data();
  rec::SetText(p, OldPrf::ID_NUMBER_1, "37-1234567");
  rec::SetText(p, OldPrf::ID_NUMBER_2, "IL-4455667");
  rec::SetText(p, OldPrf::NAME, "ACME TRADING COMPANY");
  rec::SetText(p, OldPrf::ADDRESS_1, "100 MAIN STREET");
  rec::SetText(p, OldPrf::ADDRESS_2, "P.O. BOX 12");
  rec::SetText(p, OldPrf::CITY, "SPRINGFIELD");
  rec::SetText(p, OldPrf::STATE, "IL");
  rec::SetText(p, OldPrf::ZIP, "62701");
  rec::SetInt16(p, OldPrf::CONFIG_NUMBER, 26);  // pay periods a year
  PutDecimal(p, OldPrf::CONFIG_AMOUNT, "1000", 0);
  PutDecimal(p, OldPrf::CONFIG_AMOUNT, "2.5", 1);
  PutDecimal(p, OldPrf::CONFIG_AMOUNT, "0", 2);
  PutDecimal(p, OldPrf::CONFIG_AMOUNT, "75.25", 3);
  for (int k = 0; k < 5; ++k) {
    std::uint8_t* g = rec::Bytes(p, OldPrf::TAX_GROUP, k);
    PutDecimal(g, OldPrfTaxGroup::RATE, kTaxGroups[k].rate);
    PutDecimal(g, OldPrfTaxGroup::WAGE_LIMIT, kTaxGroups[k].wage_limit);
    rec::SetInt16(g, OldPrfTaxGroup::ACCOUNT_A, kTaxGroups[k].account_a);
    rec::SetInt16(g, OldPrfTaxGroup::ACCOUNT_B, kTaxGroups[k].account_b);
  }
  rec::SetInt16(p, OldPrf::GL_ACCOUNT_1, 2200);
  rec::SetInt16(p, OldPrf::GL_ACCOUNT_2, 2201);
  rec::SetInt16(p, OldPrf::GL_ACCOUNT_3, 2202);
  rec::SetInt16(p, OldPrf::DEFAULT_GL_ACCOUNT, 6200);
  rec::SetBool(p, OldPrf::PRINT_FIELD_1, true);
  rec::SetBool(p, OldPrf::PRINT_ADDRESS, true);
  rec::SetInt16(p, OldPrf::PAYEE_ROW, 12);
  rec::SetInt16(p, OldPrf::PAYEE_COLUMN, 8);
  rec::SetInt16(p, OldPrf::GL_ACCOUNT_4, 2260);
  rec::SetBool(p, OldPrf::SLOT6_EMPLOYER, true);
  WriteRecords(c.File(".PRF"), {header, r});

  Record prk0(OldPrk::kSize, 0), prk1(OldPrk::kSize, 0);
  rec::SetInt16(prk1.data(), OldPrk::CHECK_ACCOUNT, 1000);
  PutDecimal(prk1.data(), OldPrk::CHECK_NO, "2301");
  WriteRecords(c.File(".PRK"), {prk0, prk1});
}

// One withholding table: fourteen brackets of rising wages and rates per schedule,
// the last rows empty.
Record TaxTable(int table) {
  Record r(OldTax::kSize, 0);
  const int base = table == 1 ? 100 : table == 2 ? 40 : 10;
  for (int s = 0; s < 5; ++s) {
    std::uint8_t* sp = rec::Bytes(r.data(), OldTax::SCHEDULE, s);
    const int rows = 10 - 2 * table + s;
    for (int row = 0; row < rows && row < kTaxRows; ++row) {
      std::uint8_t* rp = rec::Bytes(sp, OldTaxSchedule::ROW, row);
      PutCents(rp, OldTaxRow::ROW_VALUE_1, std::int64_t{base} * 100 * row * (s + 2));
      PutCents(rp, OldTaxRow::ROW_VALUE_2, std::int64_t{base} * 100 * (row + 1) * (s + 2) - 1);
      PutDecimal(rp, OldTaxRow::ROW_RATE, "0." + std::to_string(10 + 2 * row + table));
    }
    PutCents(sp, OldTaxSchedule::SCHEDULE_VALUE, 100 * (2000 + 500 * s) / table);
    PutDecimal(sp, OldTaxSchedule::SCHEDULE_RATE, table == 1 ? "0.15" : "0.035");
    rec::SetByte(sp, OldTaxSchedule::SCHEDULE_CODE, static_cast<std::uint8_t>('S' + s));
  }
  rec::SetByte(r.data(), OldTax::TABLE_CODE, static_cast<std::uint8_t>(table));
  PutDecimal(r.data(), OldTax::TABLE_VALUE, table == 1 ? "2000" : "1000");
  return r;
}

// A new-version withholding table, as an earlier conversion wrote it: a zero record 0,
// then the table.
Record NewTaxTable(double table_value) {
  Record r(NewTax::kSize, 0);
  for (int s = 0; s < kNewTaxSchedules; ++s) {
    std::uint8_t* sp = rec::Bytes(r.data(), NewTax::SCHEDULE, s);
    for (int row = 0; row < 4; ++row) {
      std::uint8_t* rp = rec::Bytes(sp, NewTaxSchedule::ROW, row);
      rec::SetReal6(rp, NewTaxRow::ROW_VALUE_1, Real6::FromDouble(2500.0 * row));
      rec::SetReal6(rp, NewTaxRow::ROW_VALUE_2, Real6::FromDouble(2500.0 * (row + 1) - 0.01));
      rec::SetReal6(rp, NewTaxRow::ROW_RATE, Real6::FromDouble(400.0 + 100.0 * row));
    }
  }
  rec::SetReal6(r.data(), NewTax::TABLE_FACTOR, Real6::FromDouble(100));
  rec::SetReal6(r.data(), NewTax::TABLE_VALUE, Real6::FromDouble(table_value));
  return r;
}

void WriteTax(const Context& c) {
  WriteRecords(c.File(".TAX"), {Record(OldTax::kSize, 0), TaxTable(1), TaxTable(2), TaxTable(3)});
  // The tables of another company's state, converted here before: this set's
  // conversion leaves them alone.
  if (c.stale_tax_tables) {
    WriteRecords(c.dir / "STATE-NY.TAX", {Record(NewTax::kSize, 0), NewTaxTable(1500)});
    WriteRecords(c.dir / "CITY-NY.TAX", {Record(NewTax::kSize, 0), NewTaxTable(300)});
  }
}

// An employee of the sample: pay per period in cents, and which of the wage-limited
// taxes apply (FLAG[6], FLAG[8], FLAG[9]).
struct Employee {
  std::string number;
  std::string name;
  std::int64_t pay_cents;
  bool limit_2, limit_6, limit_7;
  int day = 1, month = 3, year = 84;  // hired
  std::int16_t status = 0;
  std::int16_t account = 0;  // 0: the configuration's default
  std::int64_t beginning_balance_cents = 0;
};

constexpr const char* kFirstNames[] = {"MARY",  "JAMES", "LINDA", "ROBERT",
                                       "SUSAN", "DAVID", "KAREN", "PAUL"};
constexpr const char* kLastNames[] = {"ANDERSON", "BAKER",  "CARTER", "DIXON", "EVANS", "FOSTER",
                                      "GRANT",    "HUGHES", "IRWIN",  "JONES", "KELLY", "LEWIS"};

// The employees: 12, and for a larger set 0.4 per scale step (100 at --scale 250, 1000 at
// --scale 2500), at most 1000 records: with the deleted employee and the one without a
// hiring date left out, the rest fit the new version's table of 1000.
int EmployeeCount(const Context& c) { return std::clamp(2 * c.scale / 5, 12, 1000); }

std::vector<Employee> Employees(const Context& c) {
  const int n = EmployeeCount(c);
  std::vector<Employee> v;
  for (int i = 0; i < n; ++i) {
    Employee e;
    e.number = std::to_string(i + 1);
    e.name = std::string(kFirstNames[i % 8]) + " " + kLastNames[(i / 8) % 12];
    // From 400.00 to 2500.00 a pay: the higher pays pass the limits of slots 2 and 6.
    e.pay_cents = 40000 + (i % 12) * 19090;
    e.limit_2 = i % 4 != 3;
    e.limit_6 = i % 3 != 2;
    e.limit_7 = i % 5 == 0;
    e.day = 1 + i % 28;
    e.month = 1 + i % 12;
    e.year = 80 + i % 8;
    if (i % 6 == 1) e.account = static_cast<std::int16_t>(6210 + i % 3);
    v.push_back(e);
  }
  v[4].number = "a7";  // upper-cased by the conversion
  v[6].day = 0;        // no hiring date: converted with STATUS 9, not loaded
  v[9].status = 1;     // deleted
  v.back().beginning_balance_cents = 125000;
  return v;
}

Record EmployeeRecord(const Employee& e) {
  Record r(OldEmp::kSize, 0);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldEmp::STATUS, e.status);
  rec::SetText(p, OldEmp::EMPLOYEE_NO, e.number);
  rec::SetByte(p, OldEmp::MARK, ' ');
  rec::SetText(p, OldEmp::NAME, e.name);
  rec::SetText(p, OldEmp::ADDRESS_1, std::to_string(100 + e.pay_cents % 900) + " OAK STREET");
  rec::SetText(p, OldEmp::ADDRESS_2, "");
  rec::SetText(p, OldEmp::CITY, "SPRINGFIELD");
  rec::SetText(p, OldEmp::STATE, "IL");
  rec::SetText(p, OldEmp::ZIP, "6270" + std::to_string(e.pay_cents % 10));
  std::string id_text(1, '3');  // appended: g++ 12 -O3 warns on "3" + string (-Wrestrict)
  id_text.append(std::to_string(10000000 + e.pay_cents));
  rec::SetText(p, OldEmp::ID_TEXT_1, id_text);
  rec::SetByte(p, OldEmp::CODE_1, e.pay_cents % 2 ? 'M' : 'S');
  rec::SetByte(p, OldEmp::CODE_2, static_cast<std::uint8_t>(e.pay_cents % 4));
  rec::SetText(p, OldEmp::CATEGORY, e.pay_cents > 150000 ? "sal" : "hrly");
  rec::SetByte(p, OldEmp::DATE_DAY, static_cast<std::uint8_t>(e.day));
  rec::SetByte(p, OldEmp::DATE_MONTH, static_cast<std::uint8_t>(e.month));
  rec::SetByte(p, OldEmp::DATE_YEAR, static_cast<std::uint8_t>(e.year));
  rec::SetByte(p, OldEmp::CODE_3, 'B');
  rec::SetByte(p, OldEmp::CODE_4, 'W');
  PutCents(p, OldEmp::VALUE, e.pay_cents / 80, 0);  // hourly rate
  PutCents(p, OldEmp::VALUE, e.pay_cents / 80 * 3 / 2, 1);
  PutCents(p, OldEmp::VALUE, 8000, 2);
  rec::SetText(p, OldEmp::ID_TEXT_2, "");
  rec::SetByte(p, OldEmp::FLAG_1, 1);
  rec::SetByte(p, OldEmp::FLAG_2, 0);
  rec::SetByte(p, OldEmp::FLAG_3, 1);
  const bool flags_4_to_9[6] = {true, false, e.limit_2, false, e.limit_6, e.limit_7};
  for (int k = 0; k < 6; ++k) rec::SetByte(p, OldEmp::FLAG_4_TO_9, flags_4_to_9[k] ? 1 : 0, k);
  PutCents(p, OldEmp::AMOUNT, 2, 0);
  PutCents(p, OldEmp::AMOUNT, 100, 1);
  PutCents(p, OldEmp::AMOUNT, 0, 5);
  PutCents(p, OldEmp::BALANCE, 4000 + e.pay_cents % 3000, 0);  // vacation hours
  PutCents(p, OldEmp::BALANCE, 2400, 1);                       // sick hours
  for (int k = 0; k < 12; ++k) PutCents(p, OldEmp::BEGINNING_BALANCES, 0, k);
  PutCents(p, OldEmp::BEGINNING_BALANCE, e.beginning_balance_cents);
  PutCents(p, OldEmp::CENTS_VALUE, 2500);
  rec::SetInt16(p, OldEmp::EMPLOYEE_GL_ACCOUNT, e.account);
  return r;
}

void WriteEmp(const Context& c) {
  std::vector<Record> recs(1, Record(OldEmp::kSize, 0));
  for (const Employee& e : Employees(c)) recs.push_back(EmployeeRecord(e));
  WriteRecords(c.File(".EMP"), recs);
}

// Pay rounds up to this one are those of a set of --scale 2500 or less; the larger sets
// go on paying every week after it.
constexpr int kRoundsUpTo2500 = 50;

// One pay of an employee for the period ending on day `day` of `month` of 19`year`.
Record Pay(const Employee& e, int round, int day, int month, int year = 88) {
  Record r(OldPrt::kSize, 0);
  std::uint8_t* p = r.data();
  rec::SetText(p, OldPrt::EMPLOYEE_NO, e.number);
  rec::SetByte(p, OldPrt::PERIOD_YEAR, static_cast<std::uint8_t>(year));
  rec::SetByte(p, OldPrt::PERIOD_MONTH, static_cast<std::uint8_t>(month));
  rec::SetByte(p, OldPrt::PERIOD_DAY, static_cast<std::uint8_t>(day));
  const std::int64_t overtime = round % 3 == 0 ? e.pay_cents / 10 : 0;
  PutCents(p, OldPrt::QUANTITY_1, 8000);                       // hours
  PutCents(p, OldPrt::QUANTITY_2, overtime ? 400 : 0);         // overtime hours
  PutCents(p, OldPrt::QUANTITY_4, round % 4 == 0 ? 800 : 0);   // sick hours used
  PutCents(p, OldPrt::QUANTITY_5, round % 5 == 0 ? 1600 : 0);  // vacation hours used
  PutCents(p, OldPrt::EARNING_1, e.pay_cents);
  PutCents(p, OldPrt::EARNING_2, overtime);
  PutCents(p, OldPrt::EARNING_9, round == 2 ? 5000 : 0);  // a bonus, taxable
  rec::SetBool(p, OldPrt::EARNING_9_TAXABLE, true);
  PutCents(p, OldPrt::EARNING_10, round == 4 ? 2500 : 0);  // expenses, not taxable
  rec::SetBool(p, OldPrt::EARNING_10_TAXABLE, false);
  const std::int64_t gross = e.pay_cents + overtime;
  PutCents(p, OldPrt::DEDUCTION_1_TO_5, gross * 15 / 100, 0);     // federal
  PutCents(p, OldPrt::DEDUCTION_1_TO_5, gross * 751 / 10000, 1);  // social security
  PutCents(p, OldPrt::DEDUCTION_1_TO_5, gross * 25 / 1000, 2);    // state
  PutCents(p, OldPrt::DEDUCTION_1_TO_5, gross / 100, 3);          // city
  PutCents(p, OldPrt::DEDUCTION_1_TO_5, round % 2 ? 1500 : 0, 4);
  PutCents(p, OldPrt::DEDUCTION_8, 2000);  // before-tax plan
  rec::SetByte(p, OldPrt::DEDUCTION_8_TAXED, 0);
  PutCents(p, OldPrt::EMPLOYER_AMOUNT_2, gross * 751 / 10000);
  PutCents(p, OldPrt::EMPLOYER_AMOUNT_4, gross * 27 / 1000);
  PutCents(p, OldPrt::SLOT6_TAX, gross * 5 / 1000);
  PutCents(p, OldPrt::DEDUCTION_12, 300);
  PutCents(p, OldPrt::ACCRUED_1, 308);  // vacation hours earned
  PutCents(p, OldPrt::ACCRUED_2, 154);
  rec::SetText(p, OldPrt::CATEGORY, e.pay_cents > 150000 ? "sal" : "hrly");
  PutCents(p, OldPrt::OTHER_VALUE, 0);
  const std::int16_t accounts[18] = {1000, 2210, 2220, 2230, 2240, 2250, 2260, 2270, 2280,
                                     6200, 6210, 6220, 6230, 6240, 6250, 2290, 2291, 2292};
  for (int b = 0; b < 18; ++b) rec::SetInt16(p, OldPrt::OLD_ACCOUNT, accounts[b], b);
  rec::SetBool(p, OldPrt::PAID, true);
  rec::SetByte(p, OldPrt::PAID_MONTH, static_cast<std::uint8_t>(month));
  rec::SetByte(p, OldPrt::PAID_DAY, static_cast<std::uint8_t>(std::min(day + 2, 28)));
  rec::SetByte(p, OldPrt::PAID_YEAR, static_cast<std::uint8_t>(year));
  // Check numbers of five digits at most; the later rounds of the larger sets count on.
  const int check_no = round < kRoundsUpTo2500
                           ? 2300 - 40 * round + static_cast<int>(e.pay_cents % 37)
                           : (round * 1000 + static_cast<int>(e.pay_cents % 37)) % 100000;
  rec::SetText(p, OldPrt::CHECK_TEXT, std::to_string(check_no));
  rec::SetByte(p, OldPrt::PAID_CODE, 'C');
  PutCents(p, OldPrt::SLOT_WAGES_1, gross);
  PutCents(p, OldPrt::SLOT_WAGES_5, gross);
  return r;
}

void WritePrt(const Context& c) {
  const std::vector<Employee> employees = Employees(c);
  std::vector<Record> recs(2, Record(OldPrt::kSize, 0));
  // Six pays per employee, every other week from 8 January 1988, and for a larger set
  // more rounds, up to 50 (50,000 pays over 1000 employees at --scale 2500); more than
  // a year's 26 rounds are paid every week. Above --scale 2500 the employees stay as
  // many (the new version's table holds 1000) and the rounds grow with the scale, one
  // week after the other into the following years (200,000 pays at --scale 10000),
  // up to the last week of 1999.
  constexpr int kRoundsTo1999 = 626;
  const int rounds = c.scale <= 2500 ? std::clamp(c.scale / 5, 6, kRoundsUpTo2500)
                                     : std::min(c.scale / 50, kRoundsTo1999);
  const int period_days = rounds > 26 ? 7 : 14;
  for (int round = 0; round < rounds; ++round) {
    // The day of 1988 or a later year as a day, month and year.
    int day = 7 + period_days * round, month = 1, year = 88;
    auto days_in = [](int m, int y) {
      constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      return m == 2 && y % 4 == 0 ? 29 : kMonthDays[m - 1];
    };
    while (day > days_in(month, year)) {
      day -= days_in(month, year);
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
    for (std::size_t i = 0; i < employees.size(); ++i) {
      Record r = Pay(employees[i], round, day, month, year);
      // Some old records are not live: deleted, and marked 1 with and without the
      // retain flag.
      if (i % 11 == 3 && round == 1) rec::SetInt16(r.data(), OldPrt::STATUS, 2);
      if (i % 11 == 5 && round == 3) {
        rec::SetInt16(r.data(), OldPrt::STATUS, 1);
        rec::SetBool(r.data(), OldPrt::RETAIN_FLAG, true);
      }
      if (i % 11 == 8 && round == 5) rec::SetInt16(r.data(), OldPrt::STATUS, 1);
      if (i == 2 && round == 0) rec::SetByte(r.data(), OldPrt::PERIOD_DAY, 0);  // no period day
      if (i % 7 == 1 && round == rounds - 1) {
        // Not paid yet: the paid date is garbage and is not looked at.
        rec::SetBool(r.data(), OldPrt::PAID, false);
        rec::SetByte(r.data(), OldPrt::PAID_MONTH, 77);
        rec::SetByte(r.data(), OldPrt::PAID_DAY, 99);
      }
      recs.push_back(r);
    }
  }
  // A pay of a number that no employee has.
  Employee nobody{"999", "NOBODY", 10000, true, true, true};
  recs.push_back(Pay(nobody, 0, 15, 1));
  WriteRecords(c.File(".PRT"), recs);
}

void WritePayroll(const Context& c) {
  WritePrf(c);
  WriteTax(c);
  WriteEmp(c);
  WritePrt(c);
}

const Registrar kPayroll("PAYROLL", 60, WritePayroll);

}  // namespace
}  // namespace orv::sample
