// The General Ledger files of the sample set: the chart of accounts .CHR, the budget
// .BUD and the G/L transactions .GLT of one year, 1988.
//
// Besides ordinary accounts the chart holds totals ending in 9 and 99 (which lose their
// balance in the conversion); the budget has amounts for accounts that are not in the
// chart, for account 0 and a second budget for one account; the transactions run in
// batches of several records, with deleted records, missing days, impossible days of the
// month that the conversion repairs, zero-amount sides, one-sided records and source
// letters that the new version does not know. Asked for, the chart holds an account
// number twice (with a budget), and the transactions a record before the first batch
// head, a deleted head and a mark in lower case.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bcd_encode.h"
#include "common/layout.h"
#include "convert/gl/gl_layouts.h"
#include "tools/mkdataset/sample.h"

namespace orv::sample {
namespace {

using Record = std::vector<std::uint8_t>;

void PutBcd(Record& r, const Field& f, std::int64_t cents, int i = 0) {
  Bcd10Bytes b = EncodeBcdCents(cents);
  std::copy(b.begin(), b.end(), rec::Bytes(r.data(), f, i));
}

Record ChartRecord(std::int16_t account, const std::string& name, char type, std::int64_t cents) {
  Record r(OldChr::kSize, 0);
  rec::SetInt16(r.data(), OldChr::ACCOUNT_NO, account);
  rec::SetText(r.data(), OldChr::ACCOUNT_NAME, name);
  rec::SetByte(r.data(), OldChr::ACCOUNT_TYPE, static_cast<std::uint8_t>(type));
  PutBcd(r, OldChr::BALANCE, cents);
  return r;
}

struct Account {
  std::int16_t no;
  const char* name;
  char type;
  std::int64_t cents;
};

// Totals end in 9 or 99 and carry an old balance that the conversion drops.
constexpr Account kAccounts[] = {
    {1000, "CASH IN BANK", 'A', 1523456},
    {1010, "PETTY CASH", 'A', 25000},
    {1100, "ACCOUNTS RECEIVABLE", 'A', 842010},
    {1200, "INVENTORY", 'A', 3100000},
    {1299, "TOTAL CURRENT ASSETS", 'A', 5490466},
    {1500, "EQUIPMENT", 'A', 1250000},
    {1510, "ACCUMULATED DEPRECIATION", 'A', -430000},
    {1599, "TOTAL FIXED ASSETS", 'A', 820000},
    {1999, "TOTAL ASSETS", 'A', 6310466},
    {2000, "ACCOUNTS PAYABLE", 'L', -612040},
    {2100, "SALES TAX PAYABLE", 'L', -81233},
    {2200, "PAYROLL TAXES PAYABLE", 'L', -129000},
    {2999, "TOTAL LIABILITIES", 'L', -822273},
    {3000, "OWNER'S CAPITAL", 'C', -5000000},
    {3100, "RETAINED EARNINGS", 'C', -1743221},
    {3999, "TOTAL EQUITY", 'C', -6743221},
    {4000, "SALES", 'I', -9823450},
    {4100, "SERVICE INCOME", 'I', -1200000},
    {4109, "SUBTOTAL OPERATING INCOME", 'I', -11023450},
    {4999, "TOTAL INCOME", 'I', -11023450},
    {5000, "COST OF GOODS SOLD", 'E', 5120000},
    {6100, "RENT", 'E', 960000},
    {6200, "WAGES", 'E', 2800000},
    {6300, "UTILITIES", 'E', 240075},
    {6400, "OFFICE SUPPLIES", 'E', 81219},
    {6999, "TOTAL EXPENSES", 'E', 9201294},
};

// More expense accounts for a larger set: none of their numbers ends in 9, and the chart
// stays within what the new version's table holds.
int ExtraAccounts(const Context& c) { return std::min(20 * (c.scale - 1), 1800); }
std::int16_t ExtraAccountNo(int k) { return static_cast<std::int16_t>(7000 + 10 * k); }

void WriteChart(const Context& c) {
  std::vector<Record> records;
  records.push_back(ChartRecord(0, "", ' ', 0));  // record 0 is not used
  records.push_back(ChartRecord(0, "ACME TRADING COMPANY", ' ', 0));
  records.push_back(ChartRecord(0, "CHART OF ACCOUNTS 12/31/88", ' ', 0));
  for (const Account& a : kAccounts) records.push_back(ChartRecord(a.no, a.name, a.type, a.cents));
  for (int k = 0; k < ExtraAccounts(c); ++k)
    records.push_back(ChartRecord(
        ExtraAccountNo(k), "MISCELLANEOUS EXPENSE " + std::to_string(k + 1), 'E', 1000 + 17 * k));
  // A second petty cash under the number of the first.
  if (c.duplicate_account) records.push_back(ChartRecord(1010, "PETTY CASH - STORE 2", 'A', 5000));
  WriteRecords(c.File(".CHR"), records);
}

Record BudgetRecord(std::int16_t account, std::int64_t monthly_cents, std::int64_t step_cents) {
  Record r(OldBud::kSize, 0);
  rec::SetInt16(r.data(), OldBud::ACCOUNT_NO, account);
  for (int m = 0; m < 12; ++m) PutBcd(r, OldBud::BUDGET, monthly_cents + step_cents * m, m);
  return r;
}

void WriteBudget(const Context& c) {
  std::vector<Record> records;
  records.push_back(Record(OldBud::kSize, 0));  // header, not used
  records.push_back(BudgetRecord(4000, -800000, -5000));
  records.push_back(BudgetRecord(4100, -100000, 0));
  records.push_back(BudgetRecord(5000, 420000, 2500));
  records.push_back(BudgetRecord(6100, 80000, 0));
  records.push_back(BudgetRecord(6200, 233333, 0));
  records.push_back(BudgetRecord(8888, 5000, 0));  // no such account in the chart
  records.push_back(BudgetRecord(0, 1000, 0));     // no account at all
  records.push_back(BudgetRecord(6300, 20000, -1000));
  records.push_back(BudgetRecord(6400, 6767, 0));
  records.push_back(BudgetRecord(1299, 0, 0));
  records.push_back(BudgetRecord(6100, 82500, 0));  // a second budget for rent: this one counts
  for (int k = 0; k < ExtraAccounts(c); k += 2)
    records.push_back(BudgetRecord(ExtraAccountNo(k), 100 * k, 1));
  if (c.duplicate_account) records.push_back(BudgetRecord(1010, 2500, 0));  // one of the two
  WriteRecords(c.File(".BUD"), records);
}

struct Side {
  Side() = default;
  Side(std::int16_t a, std::int64_t c, const char* t, std::uint8_t m = 0)
      : account(a), cents(c), text(t), mark(m) {}
  std::int16_t account = 0;
  std::int64_t cents = 0;
  const char* text = "";
  std::uint8_t mark = 0;
};

Record Transaction(std::int16_t deleted, int day, int month, char batch, char source,
                   const std::string& description, const std::string& ref, const Side& dr,
                   const Side& cr) {
  Record r(OldGlt::kSize, 0);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldGlt::DELETED, deleted);
  rec::SetInt16(p, OldGlt::YEAR, 88);
  rec::SetInt16(p, OldGlt::MONTH, static_cast<std::int16_t>(month));
  rec::SetInt16(p, OldGlt::DAY, static_cast<std::int16_t>(day));
  rec::SetByte(p, OldGlt::BATCH_MARK, static_cast<std::uint8_t>(batch));
  rec::SetByte(p, OldGlt::SOURCE, static_cast<std::uint8_t>(source));
  rec::SetText(p, OldGlt::DESCRIPTION, description);
  rec::SetText(p, OldGlt::REF_CODE, ref);
  rec::SetText(p, OldGlt::DR_TEXT, dr.text);
  rec::SetInt16(p, OldGlt::DR_ACCOUNT, dr.account);
  PutBcd(r, OldGlt::DR_AMOUNT, dr.cents);
  rec::SetByte(p, OldGlt::DR_MARK, dr.mark);
  rec::SetText(p, OldGlt::CR_TEXT, cr.text);
  rec::SetInt16(p, OldGlt::CR_ACCOUNT, cr.account);
  PutBcd(r, OldGlt::CR_AMOUNT, cr.cents);
  rec::SetByte(p, OldGlt::CR_MARK, cr.mark);
  return r;
}

// One year of transactions: each month three batches (sales, payroll, general journal).
void AppendYear(std::vector<Record>& out, int copy) {
  for (int m = 1; m <= 12; ++m) {
    const std::int64_t sales = 812345 + 3711 * m + 101 * copy;
    const std::int64_t paid = sales - 25000;
    const std::int64_t wages = 233333 + 500 * (m % 4);
    const std::string inv = "in" + std::to_string(m);
    // Sales: a batch of two records, both sides each.
    out.push_back(Transaction(0, 10, m, 'A', 'R', "SALES INVOICES", inv, {1100, sales, "A/R"},
                              {4000, sales, "SALES"}));
    out.push_back(Transaction(0, 12, m, 'B', 'R', "CUSTOMER PAYMENTS", inv, {1000, paid, "BANK", 1},
                              {1100, paid, "A/R"}));
    // Payroll: 31 April becomes 30 April; the taxes have a debit side only.
    out.push_back(Transaction(0, m == 4 ? 31 : 15, m, ' ', 'P', "PAYROLL", "pr",
                              {6200, wages, "WAGES"}, {1000, wages, "BANK"}));
    out.push_back(
        Transaction(0, 15, m, 'B', 'P', "PAYROLL TAXES", "pr", {6200, wages / 10, "TAXES"}, {}));
    // General journal: rent (29 February 1988 stands), utilities with a source letter
    // the new version does not know, and every third month no day at all.
    out.push_back(Transaction(0, m == 2 ? 29 : 28, m, 'A', 'G', "RENT", "", {6100, 80000, "RENT"},
                              {1000, 80000, "BANK"}));
    out.push_back(Transaction(0, m % 3 == 0 ? 0 : 20, m, 'C', 'J', "UTILITIES", "util",
                              {6300, 19000 + 250 * m, "UTIL"}, {2000, 19000 + 250 * m, "A/P"}));
    // A deleted record every other month.
    if (m % 2 == 0)
      out.push_back(Transaction(1, 21, m, 'A', 'G', "VOIDED ENTRY", "void", {6400, 1234, "VOID"},
                                {1000, 1234, "VOID"}));
    // Year end: a zero debit is dropped, the credit keeps the line.
    if (m == 12)
      out.push_back(Transaction(0, 31, m, 'C', 'Y', "DEPRECIATION", "ye", {1500, 0, "EQUIP"},
                                {1510, 350000, "DEPR"}));
  }
}

void WriteTransactions(const Context& c) {
  std::vector<Record> records{Record(OldGlt::kSize, 0), Record(OldGlt::kSize, 0)};
  // A record before the first batch head: it belongs to no batch (batch 0).
  if (c.unusual_batches)
    records.push_back(Transaction(0, 2, 1, 'B', 'G', "OPENING ADJUSTMENT", "adj",
                                  {1000, 5000, "BANK"}, {3000, 5000, "CAP"}));
  for (int copy = 0; copy < c.scale; ++copy) AppendYear(records, copy);
  if (c.unusual_batches) {
    // A deleted head: the record after it belongs to the batch before; a mark in lower
    // case continues a batch too.
    records.push_back(Transaction(1, 30, 12, 'A', 'G', "VOIDED HEAD", "void", {6400, 700, "SUP"},
                                  {1000, 700, "BANK"}));
    records.push_back(Transaction(0, 30, 12, 'B', 'G', "AFTER THE VOIDED HEAD", "adj",
                                  {6400, 300, "SUP"}, {1000, 300, "BANK"}));
    records.push_back(Transaction(0, 31, 12, 'a', 'G', "LOWER-CASE MARK", "adj",
                                  {6300, 150, "UTIL"}, {2000, 150, "A/P"}));
  }
  WriteRecords(c.File(".GLT"), records);
}

void WriteGl(const Context& c) {
  WriteChart(c);
  WriteBudget(c);
  WriteTransactions(c);
}

const Registrar kGl("GL", 10, WriteGl);

}  // namespace
}  // namespace orv::sample
