// The proof of the payroll: every payroll transaction against its new record, every
// employee against the new employee record with the year-to-date totals the
// transactions build, and the totals of every employee old beside new.
//
// A transaction converts when its STATUS is 0, or 1 with RETAIN_FLAG set. The new record:
// TRANS_NO 100 x its sequence number + 1; the employee number and category in upper
// case (a number above 0 with blanks in front to six characters); the period ending
// after repair; quantities as values, earnings, deductions and employer amounts in cents
// in their new places (the tax of slot 6 a deduction, or an employer amount when the
// configuration's slot 6 has method "E"; EMPLOYER_AMOUNT[1] a copy of DEDUCTION[4]);
// the flags; gross pay, total deductions and net pay summed from those; the accounts;
// PAID, the paid date (after repair, only when paid), check text, paid code, retain flag
// and slot wages 1 and 5. The wages of the wage-limited slots 2, 6 and 7 are worked out
// from the employee's year-to-date totals as the transactions before build them; the
// employee amounts AMOUNT[6] and AMOUNT[7] may enter the taxable wages as they are
// stored (in currency units), so those are compared within the Real6's precision.
//
// The configuration values the conversion uses (the taxable-wage flags, slot 6's method,
// the wage limits) are read from the new configuration file; the employees' flags and
// amounts from the old employee file. An employee is found by a transaction when it is
// among the first 1,000 employees in use with a date (the conversion's table).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "common/uppercase.h"
#include "convert/payroll/employee_layout.h"
#include "convert/payroll/prf_layout.h"
#include "convert/payroll/prt_layout.h"
#include "convert/payroll/tax_layout.h"
#include "convert/reconcile/file_kinds.h"
#include "convert/reconcile/proof.h"
#include "convert/reconcile/record_stream.h"
#include "platform/in_parallel.h"

namespace orv::reconcile {

namespace {

using R = const std::uint8_t*;
// Counts dated employees in file order. Employees past the limit still enter the map, but with
// found false, so their transactions build no totals, get no wages in slots 2, 6 and 7, and take
// no employee amounts into the taxable wages.
constexpr std::size_t kEmployeeSlots = 1000;
// Totals are numbered from 1, so arrays of them are one longer and their place 0 stays unused.
constexpr int kTotals = 34;
// The payroll transactions are the largest file pair: proven in up to this many parts
// (each part reads both files through; more parts cost more than they save).
constexpr unsigned kMostTransactionParts = 4;

// An employee number as the conversion keeps it: upper case, at most six characters,
// blanks in front of a number above 0.
std::string EmployeeKey(const std::string& old) {
  // k keeps its blanks because it is what gets returned. The trimmed copy t only serves to decide
  // whether the text is a number.
  std::string k = UpperCaseText(old.substr(0, 6));
  std::string t = k;
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.pop_back();
  std::size_t from = 0;
  while (from < t.size() && static_cast<unsigned char>(t[from]) <= 32) ++from;
  t = t.substr(from);
  // strtod stops at the first character it can't use, so the text is a number only when the end it
  // reports is the end of t: "12A" stops at the A and stays as it is. Forms such as "1E5" do count
  // as numbers, while "INF" and "NAN" are ruled out by isfinite.
  char* end = nullptr;
  const double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
  const bool number = !t.empty() && end == t.c_str() + t.size() && std::isfinite(v);
  // Rounding to hundredths makes "0", "0.004" and negative numbers fail the test, so they get no
  // padding. "12" becomes four blanks and "12", but "12" already followed by four blanks has six
  // characters and is left alone. Both the old and the new side are looked up by this exact text,
  // blanks included.
  if (number && std::round(v * 100) > 0 && k.size() < 6) k.insert(0, 6 - k.size(), ' ');
  return k;
}

// Day 0 gives 1 January 80 whatever the month and year. When DayNumberOfDate answers below 0, the
// day is replaced once: 31 April becomes 30 April, and 30 February becomes the 28th, in leap years
// too. The second answer is returned without another test, so a bad month is not mended here.
std::int32_t Repaired(int day, int month, int year) {
  if (day == 0) return DayNumberOfDate(1, 1, 80);
  std::int32_t n = DayNumberOfDate(day, month, year);
  if (n < 0) n = DayNumberOfDate(month == 2 ? 28 : 30, month, year);
  return n;
}

// An old value as the nearest double (within the Real6's precision, which is all the
// comparison asks).
double ValueOf(R r, const Field& f, int i = 0) {
  // The old value is mantissa x 10^exponent: mantissa 1250 with exponent -2 gives 12.5. At most
  // one of the two loops runs, and the scaling is done in long double so that its rounding errors
  // stay small before the result is narrowed to double.
  const Decimal d = DecimalOfBcd(rec::Bytes(r, f, i));
  if (d.mantissa == 0) return 0;
  long double v = static_cast<long double>(d.mantissa);
  for (int e = d.exponent; e > 0; --e) v *= 10;
  for (int e = d.exponent; e < 0; ++e) v /= 10;
  return static_cast<double>(v);
}
// The margin is relative: 2^-38 of the wanted value, about 0.0000000036 for 1000. A wanted 0
// leaves no margin at all, so only 0 matches it. The Real6 format carries about 40 significant
// bits, so equal values can differ this much after conversion.
bool SameValue(double want, const Real6& found) {
  const double got = found.ToDouble();
  return got == want || std::fabs(got - want) <= std::fabs(want) * 0x1p-38;
}

// A rate as the conversion keeps it: 100 times the old value, rounded to two decimals
// (halves away from zero).
double RateTimes100(R r, const Field& f, int i = 0) {
  // Multiplying by 10000 before rounding and dividing by 100 after it leaves two decimals on the
  // value times 100: 0.0765 becomes 765 and then 7.65, and 0.01456 becomes 145.6, 146 and then
  // 1.46.
  return std::round(ValueOf(r, f, i) * 10000) / 100;
}
// Either margin is enough. For rates below about 274 the fixed 1e-9 is the wider one, and for a
// wanted rate of 0 it is the only one that allows any deviation.
void CompareRate(Comparer& cmp, const std::string& name, double want, const Real6& found) {
  if (!SameValue(want, found) && std::fabs(found.ToDouble() - want) > 1e-9)
    cmp.Text(name, "rate times 100", std::to_string(want), std::to_string(found.ToDouble()));
}

// What the old employee file says of an employee that the transactions need.
struct EmployeeFacts {
  bool found = false;  // in the conversion's table of employees
  // These switch on the wages of the limited slots: flag_6 for slot 2, flag_8 for slot 6 and
  // flag_9 for slot 7. With a flag off the slot's wages are expected to be 0.
  bool flag_6 = false, flag_8 = false, flag_9 = false;
  double amount_6 = 0, amount_7 = 0;
  // The year-to-date totals and balances the transactions add, in cents and units.
  std::array<__int128, kTotals + 1> totals{};
  // Just the change that the transactions bring. ProveEmployees adds the balance of the old
  // employee record to it before comparing.
  double balance_1 = 0, balance_2 = 0;
};

// The initial values also serve when there is no new configuration: no employee amounts enter the
// taxable wages, slot 6's tax is a deduction, and the limits are 0.
struct Config {
  bool add = false, subtract = false;
  char method_6 = 0;
  __int128 limit_2 = 0, limit_6 = 0, limit_7 = 0;  // cents
};

// The expected transactions depend on what the new configuration really holds, not on what it
// ought to hold. Whether that configuration is right is proven separately in ProvePayrollConfig,
// so a wrong flag or limit there is reported once and not again for every transaction.
Config ReadConfig(const ProofFiles& files) {
  Config c;
  const std::string name = files.New(".PRF");
  if (name.empty()) return c;
  RecordStream in(files.new_dir / name, NewPrf::kSize);
  while (R r = in.Next()) {
    if (in.Number() != 1) continue;
    c.add = rec::GetBool(r, NewPrf::TAXABLE_ADD_FLAG);
    c.subtract = rec::GetBool(r, NewPrf::TAXABLE_SUBTRACT_FLAG);
    c.method_6 = SlotMethod(r, 6);
    // The limits are stored in currency units and are brought to cents here, because the limited
    // slots compare them with year-to-date totals in cents.
    c.limit_2 = CentsOfReal6Units(SlotWageLimit(r, 2)).cents;
    c.limit_6 = CentsOfReal6Units(SlotWageLimit(r, 6)).cents;
    c.limit_7 = CentsOfReal6Units(SlotWageLimit(r, 7)).cents;
  }
  return c;
}

// With present false the state is empty and the default account 0, and the employee and tax table
// proofs then work with those values.
struct OldConfig {
  bool present = false;
  std::string state;
  std::int32_t default_account = 0;
};

OldConfig ReadOldConfig(const ProofFiles& files) {
  OldConfig c;
  const std::string name = files.Old(".PRF");
  // Both the old and the new configuration must exist. An old one alone was not converted, so its
  // state and account could not have reached the employees.
  if (name.empty() || files.New(".PRF").empty()) return c;
  // The configuration converted in this run gives the state; its old record 1 holds it.
  RecordStream in(files.old_dir / name, OldPrf::kSize);
  while (R r = in.Next()) {
    if (in.Number() != 1) continue;
    c.present = true;
    c.state = rec::GetText(r, OldPrf::STATE);
    c.default_account = rec::GetInt16(r, OldPrf::DEFAULT_GL_ACCOUNT);
  }
  return c;
}

// Shared by all the steps: ReadEmployees fills both maps, the transactions add to the totals and
// sums, and ProveEmployees reads them. While the transaction parts run, neither map may gain or
// lose an entry, because the parts look things up in both without a lock.
struct Payroll {
  std::map<std::string, EmployeeFacts> employees;  // by the new employee number
  std::map<std::string, PartyLine> parties;
  // Finds the line for a number or makes it. The remembered pointer stays good while other parties
  // are added, since a std::map doesn't move its elements. It changes last_ and may insert, so it
  // must not be called from the transaction parts, which keep lines of their own.
  PartyLine& Party(const std::string& number) {
    if (last_ && last_->new_number == number) return *last_;
    PartyLine& p = parties[number];
    if (p.new_number.empty()) p.new_number = number;
    last_ = &p;
    return p;
  }
  PartyLine* last_ = nullptr;  // the party asked for last (a batch's records share it)
  // Looks the number up without adding it and without touching last_, which is what lets several
  // transaction parts call it at the same time. An unknown number gives a name made of the number
  // alone.
  std::string Name(const std::string& number) const {
    const auto it = parties.find(number);
    std::string s = "employee " + NameText(number);
    if (it != parties.end() && !it->second.name.empty()) s += " " + it->second.name;
    return s;
  }
};

// Must run before the transactions are proven: it makes the entries they look up, and the parts
// themselves never add one.
void ReadEmployees(const ProofFiles& files, Payroll& pay) {
  const std::string name = files.Old(".EMP");
  if (name.empty()) return;
  RecordStream in(files.old_dir / name, OldEmp::kSize);
  std::size_t loaded = 0;
  while (R r = in.Next()) {
    // The same choice of records as in ProveEmployees, so each employee proven there has an entry
    // made here.
    if (in.Number() < 1 || rec::GetInt16(r, OldEmp::STATUS) != 0) continue;
    const std::string key = EmployeeKey(rec::GetText(r, OldEmp::EMPLOYEE_NO));
    // Several records can share a number. The first one gives the facts; later ones can still
    // supply a missing name and replace the old number shown, but they change no flags or amounts.
    auto [it, fresh] = pay.employees.try_emplace(key);
    EmployeeFacts& e = it->second;
    PartyLine& p = pay.Party(key);
    if (p.name.empty()) p.name = NameText(rec::GetText(r, OldEmp::NAME));
    p.old_number = NameText(rec::GetText(r, OldEmp::EMPLOYEE_NO));
    if (!fresh) continue;
    const bool dated = rec::GetByte(r, OldEmp::DATE_DAY) != 0;
    // An employee without a date uses up no slot, and neither does a repeated number. With 1,200
    // different dated numbers the first 1,000 are found and the last 200 are not.
    if (dated && loaded < kEmployeeSlots) {
      e.found = true;
      ++loaded;
    }
    // The old field is an array that begins at flag 4, so index 2 is flag 6, index 4 is flag 8 and
    // index 5 is flag 9.
    e.flag_6 = rec::GetByte(r, OldEmp::FLAG_4_TO_9, 2) != 0;
    e.flag_8 = rec::GetByte(r, OldEmp::FLAG_4_TO_9, 4) != 0;
    e.flag_9 = rec::GetByte(r, OldEmp::FLAG_4_TO_9, 5) != 0;
    // The index counts from 0, so 5 and 6 are the sixth and seventh amounts.
    e.amount_6 = ValueOf(r, OldEmp::AMOUNT, 5);
    e.amount_7 = ValueOf(r, OldEmp::AMOUNT, 6);
  }
}

// Decides both which old records need a new one and which get a sequence number. A record refused
// here shifts the pairing by nothing, as it takes no new record.
bool Converts(R r) {
  const auto status = rec::GetInt16(r, OldPrt::STATUS);
  return status == 0 || (status == 1 && rec::GetBool(r, OldPrt::RETAIN_FLAG));
}

// The amounts of a transaction as the old record makes them, in cents, in the new places
// (index 1 up).
struct Pay {
  // Places for which the old record has no source, such as earning[3], earning[11] or
  // deduction[6], keep 0, and the new record is then checked to hold 0 there.
  std::array<Amount, 12> earning{};
  std::array<Amount, 15> deduction{};
  std::array<Amount, 8> employer{};
  std::array<__int128, 9> slot_wages{};
  std::array<bool, 7> flag{};
  double quantity[7] = {};
  double accrued_1 = 0, accrued_2 = 0, other = 0;
  __int128 gross = 0, deductions = 0;
  // In cents, but a double, because an employee amount added to it can bring a fraction of a cent.
  double taxable = 0;
};

// What one part of the proof of the transactions found: the part takes the employees
// whose numbers fall to it (every transaction of an employee, old and new, and so the
// employee's year-to-date totals, belong to one part); the first part also counts the
// records and compares what belongs to no employee.
struct TransactionsPart {
  RecordCheck check;
  std::size_t listed_before = 0;   // of check.listed: found before the records were read
  std::size_t listed_records = 0;  // ... and up to the end of the old records
  std::map<std::string, PartyLine> parties;
};

// Whether an employee number falls to part `part` of `parts`.
bool FallsTo(std::string_view number, std::size_t part, std::size_t parts) {
  // The number must be in its new form on both sides, as the blanks in front change the hash. The
  // hash need only agree within one run of the program, since all parts work in the same run.
  return parts == 1 || std::hash<std::string_view>{}(number) % parts == part;
}

// Records are paired by position: the first converting old record with the first new record after
// the header, and so on. Numbers play no part in the pairing, so one surplus or missing new record
// makes those after it differ too. For the same reason a part steps through both files in full,
// also past employees that are not its own.
void ProveTransactionsPart(const ProofFiles& files, const Config& config, const Payroll& pay,
                           std::map<std::string, EmployeeFacts>& employees, std::size_t part,
                           std::size_t parts, TransactionsPart& out) {
  const std::string old_name = files.Old(".PRT"), new_name = files.New(".PRT");
  const bool first = part == 0;
  RecordCheck& check = out.check;
  Comparer cmp(check);
  // With an empty name the path would be the directory itself, so "-" takes its place.
  RecordStream old_in(files.old_dir / (old_name.empty() ? "-" : old_name), OldPrt::kSize);
  RecordStream new_in(files.new_dir / (new_name.empty() ? "-" : new_name), NewPrt::kSize);
  // Every part sees the same missing file, so only the first reports it; otherwise it would be
  // listed once for each part.
  if (first && old_name.empty()) cmp.Extra("new payroll transactions without old ones");
  if (first && new_name.empty()) cmp.Missing("the new payroll transactions (.PRT)");
  out.listed_before = check.listed.size();
  bool header_read = false;
  std::int32_t header_count = 0;
  PartyLine* last_party = nullptr;  // consecutive pays are mostly one employee's
  // The counterpart of Payroll::Party for one part. It writes to the part's own map, so no two
  // parts change the same one, and ProveTransactions merges the maps afterwards.
  const auto party_of = [&](const std::string& number) -> PartyLine& {
    if (last_party && last_party->new_number == number) return *last_party;
    PartyLine& p = out.parties[number];
    if (p.new_number.empty()) p.new_number = number;
    last_party = &p;
    return p;
  };
  // The sums go to the employee number that the new record holds, not to the one of the old record
  // it is paired with. A record that landed under a wrong number thus shows in the totals of both
  // employees.
  const auto add_new = [&](R w) {
    // Tests the new record's own number, so the part that adds a new record can be another than
    // the one that compares it.
    if (!FallsTo(TextIn(w, NewPrt::EMPLOYEE_NO), part, parts)) return;
    PartyLine& p = party_of(rec::GetText(w, NewPrt::EMPLOYEE_NO));
    p.in_new = true;
    ++p.Amount("pays", PartyUnit::Count).new_value;
    p.Amount("gross pay").new_value += CentsOfReal6(rec::GetReal6(w, NewPrt::GROSS)).cents;
    p.Amount("deductions").new_value +=
        CentsOfReal6(rec::GetReal6(w, NewPrt::TOTAL_DEDUCTIONS)).cents;
    p.Amount("net pay").new_value += CentsOfReal6(rec::GetReal6(w, NewPrt::NET_PAY)).cents;
    __int128 employer = 0;
    for (int c = 0; c < NewPrt::EMPLOYER_AMOUNT.count; ++c)
      employer += CentsOfReal6(rec::GetReal6(w, NewPrt::EMPLOYER_AMOUNT, c)).cents;
    p.Amount("employer amounts").new_value += employer;
  };
  // The single way to a new record: the first call passes over the header, and each later record
  // is counted and summed as it is read. Calling it once for each converting old record keeps the
  // two files in step. It gives null when there is no new file or nothing is left.
  const auto next_new = [&]() -> R {
    if (new_name.empty()) return nullptr;
    if (!header_read) {
      header_read = true;
      R h = new_in.Next();
      if (!h) return nullptr;
      if (first) ++check.new_headers;
      // Kept for the check at the end, when the number of converting records is known. Without a
      // header record it stays 0.
      header_count = rec::GetInt32(h, NewPrtHeader::TRANS_COUNT);
    }
    R w = new_in.Next();
    if (w) {
      if (first) ++check.new_records;
      add_new(w);
    }
    return w;
  };

  // In these tables of names place 0 is blank, so that an index matches the number inside the name
  // and the places of Pay.
  static const char* const kEarning[] = {"",           "EARNING[1]", "EARNING[2]",  "EARNING[3]",
                                         "EARNING[4]", "EARNING[5]", "EARNING[6]",  "EARNING[7]",
                                         "EARNING[8]", "EARNING[9]", "EARNING[10]", "EARNING[11]"};
  static const char* const kDeduction[] = {"",
                                           "DEDUCTION[1]",
                                           "DEDUCTION[2]",
                                           "DEDUCTION[3]",
                                           "DEDUCTION[4]",
                                           "DEDUCTION[5]",
                                           "DEDUCTION[6]",
                                           "DEDUCTION[7]",
                                           "DEDUCTION[8]",
                                           "DEDUCTION[9]",
                                           "DEDUCTION[10]",
                                           "DEDUCTION[11]",
                                           "DEDUCTION[12]",
                                           "DEDUCTION[13]",
                                           "DEDUCTION[14]"};
  static const char* const kEmployer[] = {"",
                                          "EMPLOYER_AMOUNT[1]",
                                          "EMPLOYER_AMOUNT[2]",
                                          "EMPLOYER_AMOUNT[3]",
                                          "EMPLOYER_AMOUNT[4]",
                                          "EMPLOYER_AMOUNT[5]",
                                          "EMPLOYER_AMOUNT[6]",
                                          "EMPLOYER_AMOUNT[7]"};
  static const char* const kSlot[] = {"",
                                      "SLOT_WAGES[1]",
                                      "SLOT_WAGES[2]",
                                      "SLOT_WAGES[3]",
                                      "SLOT_WAGES[4]",
                                      "SLOT_WAGES[5]",
                                      "SLOT_WAGES[6]",
                                      "SLOT_WAGES[7]",
                                      "SLOT_WAGES[8]"};
  static const char* const kQuantity[] = {
      "", "QUANTITY[1]", "QUANTITY[2]", "QUANTITY[3]", "QUANTITY[4]", "QUANTITY[5]", "QUANTITY[6]"};
  static const char* const kFlag[] = {"",
                                      "TRANS_FLAG[1]",
                                      "TRANS_FLAG[2]",
                                      "TRANS_FLAG[3]",
                                      "TRANS_FLAG[4]",
                                      "TRANS_FLAG[5]",
                                      "TRANS_FLAG[6]"};
  static const char* const kAccount[] = {"",
                                         "GL_ACCOUNT[1]",
                                         "GL_ACCOUNT[2]",
                                         "GL_ACCOUNT[3]",
                                         "GL_ACCOUNT[4]",
                                         "GL_ACCOUNT[5]",
                                         "GL_ACCOUNT[6]",
                                         "GL_ACCOUNT[7]",
                                         "GL_ACCOUNT[8]",
                                         "GL_ACCOUNT[9]",
                                         "GL_ACCOUNT[10]",
                                         "GL_ACCOUNT[11]",
                                         "GL_ACCOUNT[12]",
                                         "GL_ACCOUNT[13]",
                                         "GL_ACCOUNT[14]",
                                         "GL_ACCOUNT[15]",
                                         "GL_ACCOUNT[16]",
                                         "GL_ACCOUNT[17]",
                                         "GL_ACCOUNT[18]",
                                         "GL_ACCOUNT[19]",
                                         "GL_ACCOUNT[20]",
                                         "GL_ACCOUNT[21]",
                                         "GL_ACCOUNT[22]",
                                         "GL_ACCOUNT[23]",
                                         "GL_ACCOUNT[24]",
                                         "GL_ACCOUNT[25]",
                                         "GL_ACCOUNT[26]"};

  // Counts the converting records of all employees, also those of other parts, because the
  // transaction number depends on the place in the whole file. The third converting record is
  // expected to have number 301.
  std::int32_t sequence = 0;
  // A start value unlike an ordinary number, so that the first record works out its own key.
  std::string last_number = "\xff", employee;
  bool mine = FallsTo(employee, part, parts);
  while (R r = old_in.Next()) {
    const long n = old_in.Number();
    // Transactions begin at record 2 of the old file; records 0 and 1 are counted as headers.
    if (n < 2) {
      if (first) ++check.old_headers;
      continue;
    }
    // This has to come before the sequence number rises and before a new record is taken, since a
    // record left out by the conversion has neither.
    if (!Converts(r)) {
      if (first) ++check.old_deleted;
      continue;
    }
    if (first) ++check.old_live;
    ++sequence;
    // The key of the old number (consecutive pays are mostly one employee's).
    if (TextIn(r, OldPrt::EMPLOYEE_NO) != last_number) {
      last_number = std::string(TextIn(r, OldPrt::EMPLOYEE_NO));
      employee = EmployeeKey(last_number);
      mine = FallsTo(employee, part, parts);
    }
    if (!mine) {
      // Another part's employee: only its place among the new records counts here.
      if (next_new() && first) ++check.matched;
      continue;
    }
    // A lookup with find, because operator[] could insert an entry while other parts are searching
    // the same map. An employee that is there but not found in the conversion's table is treated
    // as absent. The totals reached through e belong to this part alone, since all of the
    // employee's records fall to it.
    const auto facts_at = employees.find(employee);
    EmployeeFacts* e =
        facts_at != employees.end() && facts_at->second.found ? &facts_at->second : nullptr;

    Pay x;
    const auto money = [&](const Field& f) { return CentsOfBcd(rec::Bytes(r, f)); };
    x.earning[1] = money(OldPrt::EARNING_1);
    x.earning[2] = money(OldPrt::EARNING_2);
    x.earning[4] = money(OldPrt::EARNING_4);
    x.earning[5] = money(OldPrt::EARNING_5);
    x.earning[6] = money(OldPrt::EARNING_6);
    x.earning[7] = money(OldPrt::EARNING_7);
    x.earning[8] = money(OldPrt::EARNING_8);
    x.earning[9] = money(OldPrt::EARNING_9);
    x.earning[10] = money(OldPrt::EARNING_10);
    for (int d = 1; d <= 5; ++d)
      x.deduction[static_cast<std::size_t>(d)] =
          CentsOfBcd(rec::Bytes(r, OldPrt::DEDUCTION_1_TO_5, d - 1));
    x.deduction[8] = money(OldPrt::DEDUCTION_8);
    // The slot 6 tax goes to one place or the other, never both. As employer[5] it leaves net pay
    // alone; as deduction[11] it lowers net pay and is posted to total 25.
    x.deduction[12] = money(OldPrt::DEDUCTION_12);
    (config.method_6 == 'E' ? x.employer[5] : x.deduction[11]) = money(OldPrt::SLOT6_TAX);
    // Must follow the loop that fills deduction[4], or the copy would be 0.
    x.employer[1] = x.deduction[4];
    x.employer[2] = money(OldPrt::EMPLOYER_AMOUNT_2);
    x.employer[4] = money(OldPrt::EMPLOYER_AMOUNT_4);
    x.slot_wages[1] = money(OldPrt::SLOT_WAGES_1).cents;
    x.slot_wages[5] = money(OldPrt::SLOT_WAGES_5).cents;
    x.flag[1] = rec::GetByte(r, OldPrt::EARNING_9_TAXABLE) != 0;
    x.flag[2] = rec::GetByte(r, OldPrt::EARNING_10_TAXABLE) != 0;
    // Set for every transaction, so earning[8] is always posted to total 4 and not to total 31.
    x.flag[3] = true;
    // The sense is turned round: the new flag is set when the old byte is 0. Set, it lets
    // deduction[8] lower the taxable wages and sends it to total 32 and not 22.
    x.flag[4] = rec::GetByte(r, OldPrt::DEDUCTION_8_TAXED) == 0;
    x.quantity[1] = ValueOf(r, OldPrt::QUANTITY_1);
    x.quantity[2] = ValueOf(r, OldPrt::QUANTITY_2);
    x.quantity[4] = ValueOf(r, OldPrt::QUANTITY_4);
    x.quantity[5] = ValueOf(r, OldPrt::QUANTITY_5);
    x.quantity[6] = ValueOf(r, OldPrt::QUANTITY_6);
    x.accrued_1 = ValueOf(r, OldPrt::ACCRUED_1);
    x.accrued_2 = ValueOf(r, OldPrt::ACCRUED_2);
    x.other = ValueOf(r, OldPrt::OTHER_VALUE);
    // All earnings count towards gross pay, taxable or not. Employer amounts enter neither sum, so
    // net pay doesn't depend on them.
    for (int i = 1; i <= 11; ++i) x.gross += x.earning[static_cast<std::size_t>(i)].cents;
    for (int i = 1; i <= 14; ++i) x.deductions += x.deduction[static_cast<std::size_t>(i)].cents;
    // Earnings 7 and 8 never count as taxable, and 9 and 10 only with their flags. With 100000
    // cents in earning[1], 5000 in earning[9] with flag 1 set, and 2000 in deduction[8] with flag
    // 4 set, the result is 103000.
    __int128 taxable_cents = 0;
    for (int i : {1, 2, 3, 4, 5, 6, 11})
      taxable_cents += x.earning[static_cast<std::size_t>(i)].cents;
    if (x.flag[1]) taxable_cents += x.earning[9].cents;
    if (x.flag[2]) taxable_cents += x.earning[10].cents;
    if (x.flag[4]) taxable_cents -= x.deduction[8].cents;
    x.taxable = static_cast<double>(taxable_cents);
    // Whole cents are held exactly by a double at payroll sizes, so the new value must then be
    // equal. Once an employee amount other than 0 is mixed in, equality can't be asked for and a
    // margin applies.
    bool exact_taxable = true;
    if (config.add && e) {
      // Units are added to cents without scaling: 103000 cents and an amount of 12.5 make
      // 103012.5.
      x.taxable += e->amount_6;
      exact_taxable = exact_taxable && e->amount_6 == 0;
    }
    if (config.subtract && e) {
      x.taxable -= e->amount_7;
      exact_taxable = exact_taxable && e->amount_7 == 0;
    }
    // The wages of the wage-limited slots, from the year-to-date totals so far.
    if (e) {
      // Gives the part of these wages that still fits under the limit. With a limit of 700000 and
      // a total of 650000, wages of 80000 yield 50000; once the total stands at 700000 the next
      // ones yield 0. A total already above the limit also yields 0 and not a negative amount.
      // Below the limit the whole wages count, rounded to cents with halves away from zero.
      const auto limited = [&](bool on, __int128 total, __int128 limit) -> __int128 {
        if (!on) return 0;
        const double sum = static_cast<double>(total) + x.taxable;
        if (sum <= static_cast<double>(limit))
          return static_cast<__int128>(std::llround(x.taxable));
        return std::max<__int128>(0, limit - total);
      };
      // Totals 8, 12 and 13 are where the wages of slots 2, 6 and 7 are posted further down. They
      // must be read before this transaction is posted, or its wages would count against the limit
      // twice.
      x.slot_wages[2] = limited(e->flag_6, e->totals[8], config.limit_2);
      x.slot_wages[6] = limited(e->flag_8, e->totals[12], config.limit_6);
      x.slot_wages[7] = limited(e->flag_9, e->totals[13], config.limit_7);
    }

    // The old side is summed before the new record is asked for, so a transaction without a new
    // record still shows as a difference in the employee's sums.
    PartyLine& party = party_of(employee);
    party.in_old = true;
    ++party.Amount("pays", PartyUnit::Count).old_value;
    party.Amount("gross pay").old_value += x.gross;
    party.Amount("deductions").old_value += x.deductions;
    party.Amount("net pay").old_value += x.gross - x.deductions;
    __int128 employer = 0;
    for (const Amount& a : x.employer) employer += a.cents;
    party.Amount("employer amounts").old_value += employer;

    R w = next_new();
    // A record number of -1 stands for no record on that side. The name is passed as a function,
    // so its text is not built here for every transaction; it refers to employee itself and so
    // gives the number current at the time of the call.
    cmp.At(n, w ? new_in.Number() : -1,
           std::function<std::string()>([&pay, &employee] { return pay.Name(employee); }));
    if (w) {
      if (first) ++check.matched;
      // A retained record with old status 1 is also expected to have status 0 in the new file.
      cmp.Number("STATUS", "status", 0, rec::GetInt32(w, NewPrt::STATUS));
      cmp.Number("TRANS_NO", "transaction number", 100LL * sequence + 1,
                 rec::GetInt32(w, NewPrt::TRANS_NO));
      // The stored text is compared first, and a string is made from it only for a difference.
      if (employee != TextIn(w, NewPrt::EMPLOYEE_NO))
        cmp.Text("EMPLOYEE_NO", "employee number", employee, rec::GetText(w, NewPrt::EMPLOYEE_NO));
      cmp.UpperTexts("CATEGORY", "category", r, OldPrt::CATEGORY, w, NewPrt::CATEGORY);
      // Always a date: day 0 is expected as 1 January 80, not as 0.
      cmp.Date("PERIOD_ENDING", "period ending",
               Repaired(rec::GetByte(r, OldPrt::PERIOD_DAY), rec::GetByte(r, OldPrt::PERIOD_MONTH),
                        rec::GetByte(r, OldPrt::PERIOD_YEAR)),
               rec::GetInt32(w, NewPrt::PERIOD_ENDING));
      for (int q = 1; q <= 6; ++q)
        if (!SameValue(x.quantity[q], rec::GetReal6(w, NewPrt::QUANTITY, q - 1)))
          cmp.Text(kQuantity[q], "quantity", std::to_string(x.quantity[q]),
                   std::to_string(rec::GetReal6(w, NewPrt::QUANTITY, q - 1).ToDouble()));
      for (int i = 1; i <= 11; ++i)
        cmp.Money(kEarning[i], "earning", x.earning[static_cast<std::size_t>(i)],
                  CentsOfReal6(rec::GetReal6(w, NewPrt::EARNING, i - 1)));
      for (int i = 1; i <= 14; ++i)
        cmp.Money(kDeduction[i], "deduction", x.deduction[static_cast<std::size_t>(i)],
                  CentsOfReal6(rec::GetReal6(w, NewPrt::DEDUCTION, i - 1)));
      for (int i = 1; i <= 7; ++i)
        cmp.Money(kEmployer[i], "employer amount", x.employer[static_cast<std::size_t>(i)],
                  CentsOfReal6(rec::GetReal6(w, NewPrt::EMPLOYER_AMOUNT, i - 1)));
      // An old byte other than 0 was reduced to true, so the new byte must be exactly 1 or 0.
      for (int f = 1; f <= 6; ++f)
        cmp.Number(kFlag[f], "transaction flag", x.flag[static_cast<std::size_t>(f)] ? 1 : 0,
                   rec::GetByte(w, NewPrt::TRANS_FLAG, f - 1));
      const std::pair<const Field*, double> plain[] = {{&NewPrt::ACCRUED, x.accrued_1},
                                                       {&NewPrt::OTHER_VALUE, x.other}};
      for (const auto& [field, want] : plain)
        if (!SameValue(want, rec::GetReal6(w, *field)))
          cmp.Text(field->name, "value", std::to_string(want),
                   std::to_string(rec::GetReal6(w, *field).ToDouble()));
      // The pairs above read the first element of their fields; the second accrued value needs its
      // index and is compared apart.
      if (!SameValue(x.accrued_2, rec::GetReal6(w, NewPrt::ACCRUED, 1)))
        cmp.Text("ACCRUED[2]", "accrued", std::to_string(x.accrued_2),
                 std::to_string(rec::GetReal6(w, NewPrt::ACCRUED, 1).ToDouble()));
      Amount gross, deductions, net;
      gross.cents = x.gross;
      deductions.cents = x.deductions;
      net.cents = x.gross - x.deductions;
      cmp.Money("GROSS", "gross pay", gross, CentsOfReal6(rec::GetReal6(w, NewPrt::GROSS)));
      cmp.Money("TOTAL_DEDUCTIONS", "total deductions", deductions,
                CentsOfReal6(rec::GetReal6(w, NewPrt::TOTAL_DEDUCTIONS)));
      cmp.Money("NET_PAY", "net pay", net, CentsOfReal6(rec::GetReal6(w, NewPrt::NET_PAY)));
      const double taxable_found = rec::GetReal6(w, NewPrt::TAXABLE_WAGES).ToDouble();
      // The margin for an inexact value is about a millionth of it: for 103012.5 cents roughly a
      // tenth of a cent. The 1 inside keeps some margin when the wages are near 0.
      if (exact_taxable ? taxable_found != x.taxable
                        : std::fabs(taxable_found - x.taxable) > 1e-6 * (1 + std::fabs(x.taxable)))
        cmp.Text("TAXABLE_WAGES", "taxable wages", CentsText(std::llround(x.taxable)),
                 CentsText(std::llround(taxable_found)));
      // The accounts: 1, 4 and 7 the first old one; 2, 3, 5 the 16th to 18th; 8 to 15 the
      // 2nd to 9th; 19 to 24 the 10th to 15th; the rest 0.
      std::array<std::int32_t, 27> accounts{};
      // Takes the number of the old account counted from 1.
      const auto old_account = [&](int b) { return rec::GetInt16(r, OldPrt::OLD_ACCOUNT, b - 1); };
      accounts[1] = accounts[4] = accounts[7] = old_account(1);
      accounts[2] = old_account(16);
      accounts[3] = old_account(17);
      accounts[5] = old_account(18);
      // Place 8 takes the 2nd old account and place 15 the 9th, hence the 6 taken off; in the next
      // line place 19 takes the 10th, hence the 9. Places 6, 16 to 18, 25 and 26 are never set and
      // must hold 0.
      for (int a = 8; a <= 15; ++a) accounts[static_cast<std::size_t>(a)] = old_account(a - 6);
      for (int a = 19; a <= 24; ++a) accounts[static_cast<std::size_t>(a)] = old_account(a - 9);
      for (int a = 1; a <= 26; ++a)
        cmp.Number(kAccount[a], "G/L account", accounts[static_cast<std::size_t>(a)],
                   rec::GetInt32(w, NewPrt::GL_ACCOUNT, a - 1));
      // Compared as the byte it is, not as yes or no, so a value such as 2 must be kept.
      const std::uint8_t paid = rec::GetByte(r, OldPrt::PAID);
      cmp.Number("PAID", "paid", paid, rec::GetByte(w, NewPrt::PAID));
      // Repaired turns day 0 into 1 January 80, so it is called only for a paid transaction; an
      // unpaid one must have 0.
      cmp.Date("PAID_DATE", "paid date",
               paid != 0 ? Repaired(rec::GetByte(r, OldPrt::PAID_DAY),
                                    rec::GetByte(r, OldPrt::PAID_MONTH),
                                    rec::GetByte(r, OldPrt::PAID_YEAR))
                         : 0,
               rec::GetInt32(w, NewPrt::PAID_DATE));
      cmp.Texts("CHECK_TEXT", "check", r, OldPrt::CHECK_TEXT, w, NewPrt::CHECK_TEXT);
      cmp.Number("PAID_CODE", "paid code", rec::GetByte(r, OldPrt::PAID_CODE),
                 rec::GetByte(w, NewPrt::PAID_CODE));
      cmp.Number("RETAIN_FLAG", "retain flag", rec::GetByte(r, OldPrt::RETAIN_FLAG),
                 rec::GetByte(w, NewPrt::RETAIN_FLAG));
      // Slots 3, 4 and 8 have no source and are expected to be 0.
      for (int k = 1; k <= 8; ++k) {
        Amount want;
        want.cents = x.slot_wages[static_cast<std::size_t>(k)];
        const Amount found = CentsOfReal6(rec::GetReal6(w, NewPrt::SLOT_WAGES, k - 1));
        // Only slots 2, 6 and 7 are derived from the taxable wages, so just these pass on its
        // inexactness.
        if (!exact_taxable && (k == 2 || k == 6 || k == 7)) want.inexact = true;
        cmp.Money(kSlot[k], "wages of the tax slot", want, found);
      }
    } else {
      cmp.Missing("the transaction's record");
    }
    // Posted to the employee's year-to-date totals and balances.
    if (e) {
      // The amounts posted are the expected ones, not those of the new record, and posting happens
      // even when the new record is missing. A wrong transaction therefore doesn't alter what the
      // employee's totals are expected to be. Totals 10 and 19 receive nothing here and so stay 0.
      auto& t = e->totals;
      const auto earning = [&](int i) { return x.earning[static_cast<std::size_t>(i)].cents; };
      const auto deduction = [&](int i) { return x.deduction[static_cast<std::size_t>(i)].cents; };
      t[1] += earning(1) + earning(2) + earning(3) + earning(4) + earning(5) + earning(6);
      // A flag chooses between two totals for the same earning: with flag 1 set earning[9] goes to
      // total 2, otherwise to total 29. The deductions further down follow the same pattern.
      t[x.flag[1] ? 2 : 29] += earning(9);
      t[x.flag[2] ? 3 : 30] += earning(10);
      t[x.flag[3] ? 4 : 31] += earning(8);
      t[5] += earning(7);
      t[6] += earning(11);
      t[7] += x.slot_wages[1];
      t[8] += x.slot_wages[2];
      t[9] += x.slot_wages[3];
      // Slots 5 to 8 go to totals 11 to 14, which is where the limited slots read them back. Slot
      // 4 is not posted.
      for (int k = 5; k <= 8; ++k)
        t[static_cast<std::size_t>(k + 6)] += x.slot_wages[static_cast<std::size_t>(k)];
      for (int d = 1; d <= 4; ++d) t[static_cast<std::size_t>(d + 14)] += deduction(d);
      // Flags 5 and 6 are never set for an old transaction, so deduction(5) goes to total 20 and
      // deduction(9) to total 23.
      t[x.flag[6] ? 34 : 20] += deduction(5);
      t[21] += deduction(6);
      t[x.flag[4] ? 32 : 22] += deduction(8);
      t[x.flag[5] ? 33 : 23] += deduction(9);
      // Amounts of 0 or below are passed over for these four deductions. A deduction[11] of -500
      // lowers the transaction's total deductions but leaves total 25 as it was.
      for (int d = 10; d <= 13; ++d)
        if (deduction(d) > 0) t[static_cast<std::size_t>(d + 14)] += deduction(d);
      t[28] += deduction(14);
      // What was accrued less what was used: the first balance goes with quantity 5 and the second
      // with quantity 4.
      e->balance_1 += x.accrued_1 - x.quantity[5];
      e->balance_2 += x.accrued_2 - x.quantity[4];
    }
  }
  // Marks the end of the differences that belong to old records. Those listed after this point
  // come from the first part alone and are put last when the parts are merged.
  out.listed_records = check.listed.size();
  // Every part reads to the end, because next_new also adds the surplus records to the sums of its
  // own employees. The first part alone reports them.
  while (R w = next_new()) {
    if (!first) continue;
    cmp.At(-1, new_in.Number(), pay.Name(rec::GetText(w, NewPrt::EMPLOYEE_NO)));
    cmp.Extra("a transaction that no old record makes");
  }
  // Compared after all reading, when the header has been read and the sequence number has reached
  // the count of converting records.
  if (first && !new_name.empty()) {
    cmp.At(-1, 0, "the file's header");
    cmp.Number("TRANS_COUNT", "number of transactions", sequence, header_count);
  }
}

// The transactions proven in parts at the same time, each part reading both files
// through and proving its own employees' records; merged, the parts give what one
// reading gives: the counts of the first part, every part's differences in the order
// of the old records, and each employee's sums from the one part it fell to.
void ProveTransactions(const ProofFiles& files, const Config& config, Payroll& pay, Proof& proof) {
  const std::string old_name = files.Old(".PRT"), new_name = files.New(".PRT");
  RecordCheck check;
  check.old_file = old_name.empty() ? "payroll transactions (.PRT)" : old_name;
  check.new_file = new_name.empty() ? check.old_file : new_name;
  if (old_name.empty() && new_name.empty()) {
    check.absent = "the set has no payroll transactions";
    proof.files.push_back(std::move(check));
    return;
  }
  // The combined size of both files decides how many parts are worth starting. A size that can't
  // be read counts as 0, since the call with an error code doesn't throw.
  std::uint64_t bytes = 0;
  for (const auto& path : {files.old_dir / old_name, files.new_dir / new_name}) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) bytes += size;
  }
  // Must be at least 1, since the first part's result is read below without a test.
  const std::size_t parts = ThreadsFor(bytes, kMostTransactionParts);
  // Made at its full length before the parts start, so each one writes to its own element and the
  // vector never moves.
  std::vector<TransactionsPart> found(parts);
  // The parts share pay for reading and change only the totals of their own employees. Anything
  // that adds to its maps has to wait until this call has returned.
  InParallel(
      parts,
      [&](std::size_t p) {
        ProveTransactionsPart(files, config, pay, pay.employees, p, parts, found[p]);
      },
      static_cast<unsigned>(parts));
  // The counts are the first part's; the differences in the order they were found in.
  const RecordCheck& lead = found[0].check;
  // Taken from one part and not summed: every part reads all records, but the first alone counts
  // them.
  check.old_headers = lead.old_headers;
  check.old_live = lead.old_live;
  check.old_deleted = lead.old_deleted;
  check.new_headers = lead.new_headers;
  check.new_records = lead.new_records;
  check.matched = lead.matched;
  std::vector<const Difference*> in_records;
  for (const TransactionsPart& f : found) {
    // Summed over the parts, because each difference is reported by exactly one of them.
    check.differences += f.check.differences;
    // Takes the middle stretch of each list, the differences tied to old records. The pointers
    // lead into found, which must stay unchanged until they have been listed.
    const std::size_t from = f.listed_before, to = f.listed_records;
    for (std::size_t i = from; i < to; ++i) in_records.push_back(&f.check.listed[i]);
  }
  // All differences of one old record come from one part, so a stable sort by record number brings
  // back the file's order and keeps the order of the fields within a record.
  std::stable_sort(
      in_records.begin(), in_records.end(),
      [](const Difference* a, const Difference* b) { return a->old_record < b->old_record; });
  // The list stops at its limit, so the order of the calls below decides which differences are
  // shown. The number in check.differences still counts them all.
  const auto list = [&](const Difference& d) {
    if (check.listed.size() < RecordCheck::kListed) check.listed.push_back(d);
  };
  // First what concerns the files as a whole, then the old records in order, then the surplus
  // records and the header.
  for (std::size_t i = 0; i < found[0].listed_before; ++i) list(lead.listed[i]);
  for (const Difference* d : in_records) list(*d);
  for (std::size_t i = found[0].listed_records; i < lead.listed.size(); ++i) list(lead.listed[i]);
  // Each employee's sums come from one part; the register of employees names them.
  for (TransactionsPart& f : found) {
    for (auto& [number, line] : f.parties) {
      // try_emplace leaves line untouched when the number is already present, so its amounts can
      // still be read below in spite of the std::move. That is the usual case for employees that
      // ReadEmployees has entered.
      auto [at, fresh] = pay.parties.try_emplace(number, std::move(line));
      if (fresh) continue;
      PartyLine& p = at->second;
      p.in_old = p.in_old || line.in_old;
      p.in_new = p.in_new || line.in_new;
      // Added amount by amount under the same label and unit, so the line keeps the name and old
      // number it already has.
      for (const PartyAmount& a : line.amounts) {
        OldNew& v = p.Amount(a.label, a.unit);
        v.old_value += a.value.old_value;
        v.new_value += a.value.new_value;
      }
    }
  }
  pay.last_ = nullptr;
  proof.files.push_back(std::move(check));
}

// Runs after ProveTransactions, whose postings are the expected totals. Old and new employees are
// paired by position in the files, as the transactions are.
void ProveEmployees(const ProofFiles& files, const OldConfig& config, Payroll& pay, Proof& proof) {
  const std::string old_name = files.Old(".EMP"), new_name = files.New(".PRA");
  RecordCheck check;
  check.old_file = old_name.empty() ? "employees (.EMP)" : old_name;
  check.new_file = new_name.empty() ? "employee accounts (.PRA)" : new_name;
  if (old_name.empty() && new_name.empty()) {
    check.absent = "the set has no employees";
    proof.files.push_back(std::move(check));
    return;
  }
  Comparer cmp(check);
  RecordStream old_in(files.old_dir / (old_name.empty() ? "-" : old_name), OldEmp::kSize);
  RecordStream new_in(files.new_dir / (new_name.empty() ? "-" : new_name), NewEmp::kSize);
  if (old_name.empty()) cmp.Extra("new employees without old ones");
  if (new_name.empty()) cmp.Missing("the new employee file (.PRA)");
  bool header = false;
  // Skips the header and counts, but adds no sums; the new side of the register is filled by the
  // second reading at the end.
  const auto next_new = [&]() -> R {
    if (new_name.empty()) return nullptr;
    if (!header) {
      header = true;
      if (!new_in.Next()) return nullptr;
      ++check.new_headers;
    }
    R w = new_in.Next();
    if (w) ++check.new_records;
    return w;
  };
  static const char* const kTotalNames[] = {
      "",          "TOTAL[1]",  "TOTAL[2]",  "TOTAL[3]",  "TOTAL[4]",  "TOTAL[5]",  "TOTAL[6]",
      "TOTAL[7]",  "TOTAL[8]",  "TOTAL[9]",  "TOTAL[10]", "TOTAL[11]", "TOTAL[12]", "TOTAL[13]",
      "TOTAL[14]", "TOTAL[15]", "TOTAL[16]", "TOTAL[17]", "TOTAL[18]", "TOTAL[19]", "TOTAL[20]",
      "TOTAL[21]", "TOTAL[22]", "TOTAL[23]", "TOTAL[24]", "TOTAL[25]", "TOTAL[26]", "TOTAL[27]",
      "TOTAL[28]", "TOTAL[29]", "TOTAL[30]", "TOTAL[31]", "TOTAL[32]", "TOTAL[33]", "TOTAL[34]"};
  static const char* const kValues[] = {"VALUE[1]", "VALUE[2]", "VALUE[3]", "VALUE[4]"};
  static const char* const kAmounts[] = {"AMOUNT[1]", "AMOUNT[2]", "AMOUNT[3]", "AMOUNT[4]",
                                         "AMOUNT[5]", "AMOUNT[6]", "AMOUNT[7]"};
  static const char* const kFlags[] = {"FLAG[1]", "FLAG[2]", "FLAG[3]", "FLAG[4]", "FLAG[5]",
                                       "FLAG[6]", "FLAG[7]", "FLAG[8]", "FLAG[9]"};
  std::map<std::string, bool> posted;  // the first employee of a number takes its postings
  while (R r = old_in.Next()) {
    const long n = old_in.Number();
    // Employees begin at record 1, unlike the transactions, which begin at record 2.
    if (n < 1) {
      ++check.old_headers;
      continue;
    }
    if (rec::GetInt16(r, OldEmp::STATUS) != 0) {
      ++check.old_deleted;
      continue;
    }
    ++check.old_live;
    const std::string key = EmployeeKey(rec::GetText(r, OldEmp::EMPLOYEE_NO));
    const EmployeeFacts& e = pay.employees[key];
    // An employee not found in the conversion's table must have totals of 0. The same holds for
    // the second record of a repeated number: of two employees numbered 12, the first is expected
    // to hold all the postings and the second none.
    const bool takes = e.found && posted.emplace(key, true).second;
    PartyLine& party = pay.Party(key);
    party.in_old = true;
    // One control sum over all totals, whatever they stand for; it serves only to set the old side
    // beside the new one.
    __int128 ytd = 0;
    if (takes)
      for (int t = 1; t <= kTotals; ++t) ytd += e.totals[static_cast<std::size_t>(t)];
    // Added before the new record is looked for, so that a missing employee also shows in the
    // register.
    party.Amount("year-to-date totals").old_value += ytd;
    R w = next_new();
    cmp.At(n, w ? new_in.Number() : -1, pay.Name(key));
    if (!w) {
      cmp.Missing("the employee's record");
      continue;
    }
    ++check.matched;
    const int day = rec::GetByte(r, OldEmp::DATE_DAY);
    // The status depends on the day alone. An employee with day 0 gets the status without a date,
    // while the date below is still expected as 1 January 80.
    cmp.Number("STATUS", "status", day == 0 ? kEmployeeWithoutDate : kEmployeeActive,
               rec::GetInt32(w, NewEmp::STATUS));
    cmp.Text("EMPLOYEE_NO", "employee number", key, rec::GetText(w, NewEmp::EMPLOYEE_NO));
    cmp.Number("MARK", "mark", rec::GetByte(r, OldEmp::MARK), rec::GetByte(w, NewEmp::MARK));
    struct Copied {
      const Field &from, &to;
      const char* label;
    };
    static const Copied kTexts[] = {
        {OldEmp::NAME, NewEmp::NAME, "name"},
        {OldEmp::ADDRESS_1, NewEmp::ADDRESS_1, "address"},
        {OldEmp::ADDRESS_2, NewEmp::ADDRESS_2, "second address"},
        {OldEmp::CITY, NewEmp::CITY, "city"},
        {OldEmp::STATE, NewEmp::STATE, "state"},
        {OldEmp::ZIP, NewEmp::ZIP, "zip code"},
        {OldEmp::ID_TEXT_1, NewEmp::ID_TEXT_1, "identification"},
        {OldEmp::ID_TEXT_2, NewEmp::ID_TEXT_2, "second identification"}};
    for (const Copied& t : kTexts)
      cmp.Text(t.to.name, t.label, rec::GetText(r, t.from), rec::GetText(w, t.to));
    cmp.Text("CATEGORY", "category", UpperCaseText(rec::GetText(r, OldEmp::CATEGORY)),
             rec::GetText(w, NewEmp::CATEGORY));
    cmp.Date("EMPLOYEE_DATE", "employee's date",
             Repaired(day, rec::GetByte(r, OldEmp::DATE_MONTH), rec::GetByte(r, OldEmp::DATE_YEAR)),
             rec::GetInt32(w, NewEmp::EMPLOYEE_DATE));
    const std::pair<const Field*, const Field*> codes[] = {{&OldEmp::CODE_1, &NewEmp::CODE_1},
                                                           {&OldEmp::CODE_2, &NewEmp::CODE_2},
                                                           {&OldEmp::CODE_3, &NewEmp::CODE_3},
                                                           {&OldEmp::CODE_4, &NewEmp::CODE_4}};
    for (const auto& [from, to] : codes)
      cmp.Number(to->name, "code", rec::GetByte(r, *from), rec::GetByte(w, *to));
    const auto value = [&](const char* name, const char* label, double want, const Real6& got) {
      if (!SameValue(want, got))
        cmp.Text(name, label, std::to_string(want), std::to_string(got.ToDouble()));
    };
    // The old record has three values and the new one four; the fourth is expected to repeat the
    // third.
    for (int k = 0; k < 4; ++k)
      value(kValues[k], "value", ValueOf(r, OldEmp::VALUE, k < 3 ? k : 2),
            rec::GetReal6(w, NewEmp::VALUE, k));
    // Offsets from the start of the old record, in the order of the new flags. The third flag lies
    // at 481, away from the others, so the list can't be replaced by a run of numbers.
    const int old_flag_bytes[] = {202, 203, 481, 204, 205, 206, 207, 208, 209};
    for (int f = 0; f < 9; ++f)
      cmp.Number(kFlags[f], "flag", r[old_flag_bytes[f]], rec::GetByte(w, NewEmp::FLAG, f));
    for (int k = 0; k < 7; ++k)
      value(kAmounts[k], "employee amount", ValueOf(r, OldEmp::AMOUNT, k),
            rec::GetReal6(w, NewEmp::AMOUNT, k));
    value("VALUE_5", "value 5", ValueOf(r, OldEmp::VALUE_5), rec::GetReal6(w, NewEmp::VALUE_5));
    value("VALUE_6", "value 6", ValueOf(r, OldEmp::VALUE_6), rec::GetReal6(w, NewEmp::VALUE_6));
    cmp.Money("CENTS_VALUE", "amount in cents", CentsOfBcd(rec::Bytes(r, OldEmp::CENTS_VALUE)),
              CentsOfReal6(rec::GetReal6(w, NewEmp::CENTS_VALUE)));
    // Every employee gets the first two characters of the configuration's state, whatever state
    // stands in the employee's own address.
    cmp.Text("TAX_STATE", "tax state", config.state.substr(0, 2),
             rec::GetText(w, NewEmp::TAX_STATE));
    // An employee without an account takes the configuration's default one, which is 0 when no
    // configuration was converted.
    std::int32_t account = rec::GetInt16(r, OldEmp::EMPLOYEE_GL_ACCOUNT);
    if (account == 0) account = config.default_account;
    cmp.Number("EMPLOYEE_GL_ACCOUNT", "G/L account", account,
               rec::GetInt32(w, NewEmp::EMPLOYEE_GL_ACCOUNT));
    // The expected totals come from the transactions alone; no total is read from the old employee
    // record.
    for (int t = 1; t <= kTotals; ++t) {
      Amount want;
      want.cents = takes ? e.totals[static_cast<std::size_t>(t)] : 0;
      cmp.Money(kTotalNames[t], "year-to-date total", want,
                CentsOfReal6(rec::GetReal6(w, NewEmp::TOTAL, t - 1)));
    }
    // The old balance plus what the transactions changed: an old balance of 40 with 8 accrued and
    // 3 used must give 45.
    value("BALANCE[1]", "balance", ValueOf(r, OldEmp::BALANCE, 0) + (takes ? e.balance_1 : 0),
          rec::GetReal6(w, NewEmp::BALANCE, 0));
    value("BALANCE[2]", "second balance",
          ValueOf(r, OldEmp::BALANCE, 1) + (takes ? e.balance_2 : 0),
          rec::GetReal6(w, NewEmp::BALANCE, 1));
  }
  while (R w = next_new()) {
    cmp.At(-1, new_in.Number(), pay.Name(rec::GetText(w, NewEmp::EMPLOYEE_NO)));
    cmp.Extra("an employee that no old record makes");
  }
  // A second reading of the new file for the register. It takes each record under its own number,
  // as paired or surplus, and leaves the counts of the check alone.
  RecordStream all(files.new_dir / (new_name.empty() ? "-" : new_name), NewEmp::kSize);
  while (R w = all.Next()) {
    if (all.Number() == 0) continue;
    PartyLine& p = pay.Party(rec::GetText(w, NewEmp::EMPLOYEE_NO));
    p.in_new = true;
    // The old name has priority; the new one serves only for a number that has none yet.
    if (p.name.empty()) p.name = NameText(rec::GetText(w, NewEmp::NAME));
    __int128 ytd = 0;
    // Here the totals are counted from 0, so 0 to 33 are the same ones that are numbered 1 to 34
    // above.
    for (int t = 0; t < kTotals; ++t) ytd += CentsOfReal6(rec::GetReal6(w, NewEmp::TOTAL, t)).cents;
    p.Amount("year-to-date totals").new_value += ytd;
  }
  proof.files.push_back(std::move(check));
}

// The withholding tables: old records 1 to 3 against record 1 of FEDERAL.TAX,
// STATE-xx.TAX and CITY-xx.TAX (xx the old configuration's state), value by value: the
// first three schedules' rows (values as they are, rates times 100 in two decimals),
// the schedules' value, rate and code, the table's code, factor 100 and value.
void ProveTaxTables(const ProofFiles& files, const OldConfig& config, Proof& proof) {
  const std::string old_name = files.Old(".TAX");
  // Without a converted configuration the state is empty, and the names looked for become
  // "STATE-.TAX" and "CITY-.TAX".
  const std::string state = config.present ? config.state : std::string();
  const std::string tables[] = {"FEDERAL.TAX", "STATE-" + state + ".TAX", "CITY-" + state + ".TAX"};
  static const char* const kTitles[] = {"federal withholding table", "state withholding table",
                                        "city withholding table"};
  for (int k = 0; k < 3; ++k) {
    // The file is looked up in capitals, because the state may be written in small letters; the
    // check keeps the name as it was built.
    std::string upper = tables[k];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string new_name = files.New(upper);
    RecordCheck check;
    check.old_file = old_name.empty() ? "withholding tables (.TAX)" : old_name;
    check.new_file = new_name.empty() ? tables[k] : new_name;
    if (old_name.empty() && new_name.empty()) {
      check.absent = std::string("the set has no ") + kTitles[k];
      proof.files.push_back(std::move(check));
      continue;
    }
    Comparer cmp(check);
    std::vector<std::uint8_t> old_table;
    {
      RecordStream in(files.old_dir / (old_name.empty() ? "-" : old_name), OldTax::kSize);
      while (R r = in.Next()) {
        if (in.Number() == 0) ++check.old_headers;
        // Record 1 is the federal table, 2 the state's and 3 the city's. The bytes are copied
        // because they are used after the reading has gone on.
        if (in.Number() == k + 1) old_table.assign(r, r + OldTax::kSize);
      }
      // One old table for each check, though the old file holds several.
      if (!old_table.empty()) check.old_live = 1;
    }
    RecordStream in(files.new_dir / (new_name.empty() ? "-" : new_name), NewTax::kSize);
    std::vector<std::uint8_t> new_table;
    while (R w = in.Next()) {
      if (in.Number() == 0) {
        ++check.new_headers;
        continue;
      }
      ++check.new_records;
      if (in.Number() == 1) {
        new_table.assign(w, w + NewTax::kSize);
      } else {
        cmp.At(-1, in.Number(), kTitles[k]);
        cmp.Extra("a record beyond the table");
      }
    }
    // A side without its table is given as -1. If both are empty although a file exists, nothing
    // is reported here.
    cmp.At(old_table.empty() ? -1 : k + 1, new_table.empty() ? -1 : 1, kTitles[k]);
    if (old_table.empty() && !new_table.empty()) cmp.Extra("a table that no old record makes");
    if (!old_table.empty() && new_table.empty()) cmp.Missing("the table");
    if (!old_table.empty() && !new_table.empty()) {
      ++check.matched;
      R o = old_table.data();
      R w = new_table.data();
      // Takes a base for each side, so that it serves the rows, the schedules and the table
      // itself. The old value goes through its decimal text, which stod turns into a double.
      const auto plain = [&](const std::string& name, R from, const Field& of, R to,
                             const Field& nf) {
        const double want = std::stod(DecimalText(DecimalOfBcd(rec::Bytes(from, of))));
        if (!SameValue(want, rec::GetReal6(to, nf)))
          cmp.Text(name, "value", std::to_string(want),
                   std::to_string(rec::GetReal6(to, nf).ToDouble()));
      };
      for (int sch = 0; sch < kNewTaxSchedules; ++sch) {
        // The fields of a schedule are counted from the start of the schedule and those of a row
        // from the start of the row, so each level needs its own base.
        R os = rec::Bytes(o, OldTax::SCHEDULE, sch);
        R ns = rec::Bytes(w, NewTax::SCHEDULE, sch);
        const std::string at = "SCHEDULE[" + std::to_string(sch + 1) + "]";
        for (int row = 0; row < kTaxRows; ++row) {
          R orow = rec::Bytes(os, OldTaxSchedule::ROW, row);
          R nrow = rec::Bytes(ns, NewTaxSchedule::ROW, row);
          const std::string name = at + ".ROW[" + std::to_string(row + 1) + "].";
          plain(name + "ROW_VALUE_1", orow, OldTaxRow::ROW_VALUE_1, nrow, NewTaxRow::ROW_VALUE_1);
          plain(name + "ROW_VALUE_2", orow, OldTaxRow::ROW_VALUE_2, nrow, NewTaxRow::ROW_VALUE_2);
          CompareRate(cmp, name + "ROW_RATE", RateTimes100(orow, OldTaxRow::ROW_RATE),
                      rec::GetReal6(nrow, NewTaxRow::ROW_RATE));
        }
        plain(at + ".SCHEDULE_VALUE", os, OldTaxSchedule::SCHEDULE_VALUE, ns,
              NewTaxSchedule::SCHEDULE_VALUE);
        CompareRate(cmp, at + ".SCHEDULE_RATE", RateTimes100(os, OldTaxSchedule::SCHEDULE_RATE),
                    rec::GetReal6(ns, NewTaxSchedule::SCHEDULE_RATE));
        cmp.Number(at + ".SCHEDULE_CODE", "code", rec::GetByte(os, OldTaxSchedule::SCHEDULE_CODE),
                   rec::GetByte(ns, NewTaxSchedule::SCHEDULE_CODE));
      }
      cmp.Number("TABLE_CODE", "code", rec::GetByte(o, OldTax::TABLE_CODE),
                 rec::GetByte(w, NewTax::TABLE_CODE));
      // A fixed value that the old record has no part in, so it must be exactly 100.
      if (rec::GetReal6(w, NewTax::TABLE_FACTOR).ToDouble() != 100.0)
        cmp.Text("TABLE_FACTOR", "factor", "100",
                 std::to_string(rec::GetReal6(w, NewTax::TABLE_FACTOR).ToDouble()));
      plain("TABLE_VALUE", o, OldTax::TABLE_VALUE, w, NewTax::TABLE_VALUE);
    }
    proof.files.push_back(std::move(check));
  }
}

// The payroll configuration: old record 1 (with the check number of .PRK record 1)
// against new record 1, field by field: the company's texts, number and amounts, the
// slots' labels, the G/L accounts in their new places, the taxable-wage flags, the rates
// (times 100, two decimals) and wage limits of slots 1, 2, 5 and 6, the methods ("E" for
// slot 6 when the employer pays it), the check parameter, the last check number, the
// check layout and the check fields' positions and print order; every other byte zero.
void ProvePayrollConfig(const ProofFiles& files, Proof& proof) {
  const std::string old_name = files.Old(".PRF"), new_name = files.New(".PRF");
  RecordCheck check;
  check.old_file = old_name.empty() ? "payroll configuration (.PRF)" : old_name;
  check.new_file = new_name.empty() ? check.old_file : new_name;
  if (old_name.empty() && new_name.empty()) {
    check.absent = "the set has no payroll configuration";
    proof.files.push_back(std::move(check));
    return;
  }
  Comparer cmp(check);
  std::vector<std::uint8_t> old_config, new_config;
  {
    RecordStream in(files.old_dir / (old_name.empty() ? "-" : old_name), OldPrf::kSize);
    while (R r = in.Next()) {
      if (in.Number() == 0) ++check.old_headers;
      if (in.Number() == 1) old_config.assign(r, r + OldPrf::kSize);
    }
    if (!old_config.empty()) check.old_live = 1;
  }
  // Both stay 0 when there is no .PRK file or it has no record 1. G/L account 7 and the last check
  // number are then expected to be 0.
  std::int16_t check_account = 0;
  Amount check_no;
  if (const std::string prk = files.Old(".PRK"); !prk.empty()) {
    RecordStream in(files.old_dir / prk, OldPrk::kSize);
    while (R r = in.Next())
      if (in.Number() == 1) {
        check_account = rec::GetInt16(r, OldPrk::CHECK_ACCOUNT);
        check_no = CentsOfBcd(rec::Bytes(r, OldPrk::CHECK_NO));
      }
  }
  RecordStream in(files.new_dir / (new_name.empty() ? "-" : new_name), NewPrf::kSize);
  while (R w = in.Next()) {
    if (in.Number() == 0) {
      ++check.new_headers;
      cmp.At(-1, 0, "the file's header");
      // The header of the new configuration must consist of zero bytes throughout.
      if (std::any_of(w, w + NewPrf::kSize, [](std::uint8_t b) { return b != 0; }))
        cmp.Text("record 0", "header record", "zero", "not zero");
      continue;
    }
    ++check.new_records;
    if (in.Number() == 1) {
      new_config.assign(w, w + NewPrf::kSize);
    } else {
      cmp.At(-1, in.Number(), "the payroll configuration");
      cmp.Extra("a record beyond the configuration");
    }
  }
  cmp.At(old_config.empty() ? -1 : 1, new_config.empty() ? -1 : 1, "the payroll configuration");
  if (old_config.empty() && !new_config.empty())
    cmp.Extra("a configuration that no old record makes");
  if (!old_config.empty() && new_config.empty()) cmp.Missing("the configuration's record");
  if (!old_config.empty() && !new_config.empty()) {
    ++check.matched;
    R o = old_config.data();
    R w = new_config.data();
    // The fields kept exactly (texts, numbers, flags, codes) in a record made here.
    std::vector<std::uint8_t> want(NewPrf::kSize, 0);
    // The expected record starts as all zeros, so whatever is not set below must be zero in the
    // new one as well. A new field that the conversion begins to fill has to be set here too, or
    // it is reported.
    std::uint8_t* x = want.data();
    const std::pair<const Field*, const Field*> texts[] = {
        {&OldPrf::ID_NUMBER_1, &NewPrf::ID_NUMBER_1},
        {&OldPrf::ID_NUMBER_2, &NewPrf::ID_NUMBER_2},
        {&OldPrf::NAME, &NewPrf::NAME},
        {&OldPrf::ADDRESS_1, &NewPrf::ADDRESS_1},
        {&OldPrf::ADDRESS_2, &NewPrf::ADDRESS_2},
        {&OldPrf::CITY, &NewPrf::CITY},
        {&OldPrf::STATE, &NewPrf::STATE},
        {&OldPrf::ZIP, &NewPrf::ZIP}};
    for (const auto& [from, to] : texts) rec::SetText(x, *to, rec::GetText(o, *from));
    rec::SetInt16(x, NewPrf::CONFIG_NUMBER, rec::GetInt16(o, OldPrf::CONFIG_NUMBER));
    // Fixed texts that don't depend on the old configuration, one for each of the eight labels.
    static const char* const kLabels[] = {"Oth-1", "Oth-2", "Oth-1", "Oth-2",
                                          "SUTA",  "SDI",   "Oth-5", "Oth-6"};
    for (int k = 0; k < 8; ++k) rec::SetText(x, NewPrf::LABEL, kLabels[k], k);
    // Groups are counted from 1, as in the lists of pairs below.
    const auto group = [&](int g) { return rec::Bytes(o, OldPrf::TAX_GROUP, g - 1); };
    const auto account_a = [&](int g) {
      return rec::GetInt16(group(g), OldPrfTaxGroup::ACCOUNT_A);
    };
    const auto account_b = [&](int g) {
      return rec::GetInt16(group(g), OldPrfTaxGroup::ACCOUNT_B);
    };
    std::array<std::int32_t, 26> accounts{};
    accounts[1] = accounts[2] = accounts[3] = rec::GetInt16(o, OldPrf::DEFAULT_GL_ACCOUNT);
    accounts[6] = rec::GetInt16(o, OldPrf::GL_ACCOUNT_4);
    accounts[7] = check_account;
    accounts[8] = rec::GetInt16(o, OldPrf::GL_ACCOUNT_1);
    accounts[9] = rec::GetInt16(o, OldPrf::GL_ACCOUNT_2);
    accounts[10] = rec::GetInt16(o, OldPrf::GL_ACCOUNT_3);
    // Each pair is a new place and an old group; the group's first account goes to that place and
    // its second to the next. {13, 2} puts the accounts of group 2 in places 13 and 14. Places 4,
    // 5, 15 to 17, 24 and 25 are not set and must be 0.
    const std::pair<int, int> groups[] = {{11, 1}, {13, 2}, {18, 3}, {20, 4}, {22, 5}};
    for (const auto& [j, g] : groups) {
      accounts[static_cast<std::size_t>(j)] = account_a(g);
      accounts[static_cast<std::size_t>(j + 1)] = account_b(g);
    }
    for (int j = 1; j <= 25; ++j)
      rec::SetInt32(x, NewPrf::GL_ACCOUNT, accounts[static_cast<std::size_t>(j)], j - 1);
    // Just this flag is set; the one for subtracting is expected to be off, as the zero record
    // leaves it.
    rec::SetBool(x, NewPrf::TAXABLE_ADD_FLAG, true);
    // Slots 5 to 8 are the ones given a method, and slot 6 alone can differ from "C".
    for (int k = 5; k <= 8; ++k)
      rec::SetByte(TaxSlot(x, k), PrfMethodSlot::METHOD,
                   k == 6 && rec::GetBool(o, OldPrf::SLOT6_EMPLOYER) ? 'E' : 'C');
    rec::SetByte(x, NewPrf::CHECK_PARAMETER, 4);
    {
      // The check number was read as an amount in cents, so 100100 stands for number 1001.
      const long whole = static_cast<long>(std::llround(static_cast<double>(check_no.cents) / 100));
      // The number is narrowed to 16 bits with a sign, and the last check is one less, but not
      // below 0. 1001 gives 1000 and 0 gives 0, while 40000 becomes -25536 and so also gives 0.
      const auto number = static_cast<std::int16_t>(static_cast<std::uint16_t>(whole));
      const auto last = static_cast<std::int16_t>(number - 1);
      rec::SetInt32(x, NewPrf::LAST_CHECK_NO, last < 0 ? 0 : last);
    }
    struct Pos {
      std::uint8_t row, column;
    };
    // A position is stored in one byte, so only the low eight bits of the old number are kept: 300
    // becomes 44.
    const auto low = [](std::int16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    const std::uint8_t payee_row = low(rec::GetInt16(o, OldPrf::PAYEE_ROW));
    const std::uint8_t payee_column = low(rec::GetInt16(o, OldPrf::PAYEE_COLUMN));
    // Place 0 is unused. The third place has row 0 when its field is not printed, though its
    // column stays 70. The address starts one row below the payee, in the same column.
    const Pos layout[10] = {
        {0, 0},
        {5, 1},
        {0, 0},
        {static_cast<std::uint8_t>(rec::GetBool(o, OldPrf::PRINT_FIELD_1) ? 27 : 0), 70},
        {25, 70},
        {payee_row, payee_column},
        {static_cast<std::uint8_t>(rec::GetBool(o, OldPrf::PRINT_ADDRESS) ? payee_row + 1 : 0),
         payee_column},
        {30, 65},
        {31, 10},
        {42, 80}};
    for (int m = 1; m <= 9; ++m) {
      std::uint8_t* at = rec::Bytes(x, NewPrf::LAYOUT, m - 1);
      at[0] = layout[m].row;
      at[1] = layout[m].column;
    }
    const auto below = [](Pos p, int k) {
      return Pos{static_cast<std::uint8_t>(p.row + k), p.column};
    };
    // Maps the 13 print fields to places of the layout. Fields 4 to 6 are the address on three
    // rows: with the payee on row 10 they stand on rows 11, 12 and 13. The ninth place of the
    // layout has no print field.
    const Pos fields[14] = {{0, 0},
                            layout[3],
                            layout[4],
                            layout[5],
                            layout[6],
                            below(layout[6], 1),
                            below(layout[6], 2),
                            {0, 0},
                            layout[7],
                            layout[8],
                            layout[1],
                            layout[2],
                            {0, 0},
                            {0, 0}};
    std::vector<int> order(13);
    for (int f = 1; f <= 13; ++f) {
      std::uint8_t* at = rec::Bytes(x, NewPrf::PRINT, f - 1);
      at[0] = fields[f].row;
      at[1] = fields[f].column;
      order[static_cast<std::size_t>(f - 1)] = f;
    }
    // Print order goes by row and then by column. Fields at the same position keep the order of
    // their numbers, which is why the sort must be stable: fields 7, 11, 12 and 13 all stand at
    // row 0, column 0.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const Pos pa = fields[a], pb = fields[b];
      return pa.row != pb.row ? pa.row < pb.row : pa.column < pb.column;
    });
    for (int i = 0; i < 13; ++i)
      rec::SetInt16(x, NewPrf::PRINT_ORDER,
                    static_cast<std::int16_t>(order[static_cast<std::size_t>(i)]), i);
    // The values (amounts, rates, limits) are compared within the Real6's precision, the
    // rest byte for byte through the layout; the values' own bytes are set equal first.
    for (int k = 0; k < 4; ++k) {
      const double v = ValueOf(o, OldPrf::CONFIG_AMOUNT, k);
      if (!SameValue(v, rec::GetReal6(w, NewPrf::CONFIG_AMOUNT, k)))
        cmp.Text("CONFIG_AMOUNT[" + std::to_string(k + 1) + "]", "amount", std::to_string(v),
                 std::to_string(rec::GetReal6(w, NewPrf::CONFIG_AMOUNT, k).ToDouble()));
      // The new record's bytes are taken over after the value has been compared. Otherwise a value
      // within the margin but with other bytes would be reported by the comparison of the whole
      // record, and a wrong one would be reported twice.
      std::copy_n(rec::Bytes(w, NewPrf::CONFIG_AMOUNT, k), 6,
                  rec::Bytes(x, NewPrf::CONFIG_AMOUNT, k));
    }
    // Each pair is a new slot and the old group that fills it: slot 5 takes group 3 and slot 6
    // group 4. Group 5 gives only accounts.
    const std::pair<int, int> slots[] = {{1, 1}, {2, 2}, {5, 3}, {6, 4}};
    for (const auto& [slot, g] : slots) {
      const std::string at = "slot " + std::to_string(slot);
      CompareRate(cmp, at + " RATE", RateTimes100(group(g), OldPrfTaxGroup::RATE),
                  rec::GetReal6(TaxSlot(w, slot), PrfSlot::RATE));
      const double limit = ValueOf(group(g), OldPrfTaxGroup::WAGE_LIMIT);
      if (!SameValue(limit, rec::GetReal6(TaxSlot(w, slot), PrfSlot::WAGE_LIMIT)))
        cmp.Text(at + " WAGE_LIMIT", "wage limit", std::to_string(limit),
                 std::to_string(rec::GetReal6(TaxSlot(w, slot), PrfSlot::WAGE_LIMIT).ToDouble()));
      // Twelve bytes are the two six-byte values, rate and wage limit. They are copied for these
      // four slots only, so the others are still checked against zero.
      std::copy_n(TaxSlot(w, slot), 12, TaxSlot(x, slot));
    }
    // Must come last, when the expected record is complete and the values compared above have been
    // made equal.
    cmp.Record(NewPrf::kLayout, x, w);
  }
  proof.files.push_back(std::move(check));
}

}  // namespace

// Reads the configurations and the employees first, since every proof after them builds on these,
// and then adds the checks to proof.files and one table of employees to proof.parties. The steps
// share pay, so their order can't be changed freely.
void ProvePayroll(const ProofFiles& files, Proof& proof) {
  Payroll pay;
  const Config config = ReadConfig(files);
  const OldConfig old_config = ReadOldConfig(files);
  ReadEmployees(files, pay);
  // The transactions first: they build the totals that the employee records must hold.
  std::vector<RecordCheck> checks;
  // Holds the checks of the transactions and the employees apart, so that they can change places
  // before they join the others.
  Proof part;
  ProvePayrollConfig(files, proof);
  ProveTaxTables(files, old_config, proof);
  ProveTransactions(files, config, pay, part);
  ProveEmployees(files, old_config, pay, part);
  // In the order of the conversion: the employees before their transactions.
  if (part.files.size() == 2) std::swap(part.files[0], part.files[1]);
  for (RecordCheck& c : part.files) proof.files.push_back(std::move(c));
  PartyTable t;
  t.kind = "employee";
  // The map's order is that of the new numbers. The blanks in front make plain numbers sort by
  // size, 9 before 12.
  for (auto& [number, p] : pay.parties) {
    // An employee known only from old transactions has no old number from the employee file, so
    // the new number is shown in its place.
    if (p.old_number.empty() && p.in_old) p.old_number = NameText(number);
    t.parties.push_back(std::move(p));
  }
  proof.parties.push_back(std::move(t));
}

}  // namespace orv::reconcile
