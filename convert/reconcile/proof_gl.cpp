// The proof of the General Ledger: the chart with its budget against the new accounts
// record by record, the G/L transactions side by side, and the trial balance of both.
//
// The chart: old record n (from record 3) becomes new record n - 2 with the account's
// number, name, type and balance; an account whose number ends in 9 (a positive number)
// is a total: type "2" when it ends in 99, else "1", balance 0. Titles: the names of old
// records 1 and 2. The budget: a budget record reaches its account when the number is
// above 0 and among the first 2,000 of the chart; a later one of the same account
// replaces it; an account that stands in the chart twice gets its budget in one of its
// records.
//
// The transactions: a live old record (from record 2) writes its debit side, then its
// credit side, each only with an account and an amount that is not zero in cents; a
// batch starts at a record marked " " or "A"; the entry number is batch x 100 + line,
// the credit line taking the next line when a debit line was written. A missing date
// (day 0) is 1 January 1980 with STATUS 9; an impossible day is put to the 28th of
// February or the 30th of the month.
#include <algorithm>
#include <array>
#include <functional>
#include <map>

#include "common/uppercase.h"
#include "convert/gl/gl_layouts.h"
#include "convert/reconcile/file_kinds.h"
#include "convert/reconcile/proof.h"
#include "convert/reconcile/record_stream.h"

namespace orv::reconcile {

namespace {

using R = const std::uint8_t*;
constexpr std::size_t kChartSlots = 2000;

struct Ledger {
  std::map<std::int32_t, AccountLine> accounts;
  std::map<std::int32_t, MonthActivity> months;
  AccountLine& Account(std::int32_t no) {
    if (last_ && last_->account == no) return *last_;
    AccountLine& a = accounts[no];
    a.account = no;
    last_ = &a;
    return a;
  }
  // The activity of an account and of all accounts in a month (the lines of a batch
  // mostly share both).
  struct MonthOfAccount {
    MonthActivity* account;
    MonthActivity* all;
  };
  MonthOfAccount Month(AccountLine& a, std::int32_t month) {
    if (month_account_ != &a || month_ != month) {
      month_account_ = &a;
      month_ = month;
      month_of_ = {&a.months[month], &months[month]};
    }
    return month_of_;
  }
  std::string Party(std::int32_t no) {
    const auto it = accounts.find(no);
    std::string s = "account " + std::to_string(no);
    if (it != accounts.end() && !it->second.name.empty()) s += " " + it->second.name;
    return s;
  }

 private:
  AccountLine* last_ = nullptr;
  AccountLine* month_account_ = nullptr;
  std::int32_t month_ = -1;
  MonthOfAccount month_of_{};
};

bool IsTotal(std::int32_t no) { return no % 10 == 9; }  // the sign stays: positive numbers only

// The old chart read through: the accounts with their names and balances, and the
// numbers of the conversion's table of accounts (the first 2,000 records).
struct OldChart {
  bool present = false;
  std::vector<std::int32_t> table;  // sorted
  std::map<std::int32_t, int> records_of;
};

OldChart ReadOldChart(const std::filesystem::path& path, Ledger& ledger) {
  OldChart chart;
  RecordStream in(path, OldChr::kSize);
  if (in.Error()) return chart;
  chart.present = true;
  while (R r = in.Next()) {
    if (in.Number() < kOldChrHeaders) continue;
    const std::int32_t no = rec::GetInt16(r, OldChr::ACCOUNT_NO);
    AccountLine& a = ledger.Account(no);
    if (a.name.empty()) a.name = NameText(rec::GetText(r, OldChr::ACCOUNT_NAME));
    a.in_old_chart = true;
    ++a.old_records;
    const Amount balance = CentsOfBcd(rec::Bytes(r, OldChr::BALANCE));
    a.old_balance += balance.cents;
    a.total_account = IsTotal(no);
    if (!IsTotal(no)) a.old_balance_kept.old_value += balance.cents;
    if (chart.table.size() < kChartSlots) chart.table.push_back(no);
    ++chart.records_of[no];
  }
  std::sort(chart.table.begin(), chart.table.end());
  return chart;
}

using Budget = std::array<Amount, 12>;

// The budget each account of the chart receives.
std::map<std::int32_t, Budget> ReadOldBudget(const std::filesystem::path& path,
                                             const OldChart& chart) {
  std::map<std::int32_t, Budget> budgets;
  if (!chart.present) return budgets;
  RecordStream in(path, OldBud::kSize);
  while (R r = in.Next()) {
    if (in.Number() < 1) continue;
    const std::int32_t no = rec::GetInt16(r, OldBud::ACCOUNT_NO);
    if (no <= 0 || !std::binary_search(chart.table.begin(), chart.table.end(), no)) continue;
    Budget b;
    for (int m = 0; m < 12; ++m)
      b[static_cast<std::size_t>(m)] = CentsOfBcd(rec::Bytes(r, OldBud::BUDGET, m));
    budgets[no] = b;
  }
  return budgets;
}

void ProveChart(const ProofFiles& files, Ledger& ledger, Proof& proof) {
  const std::string old_name = files.Old(".CHR"), new_name = files.New(".GLA");
  RecordCheck check;
  check.old_file = old_name.empty() ? "ACCOUNTS.CHR" : old_name;
  check.new_file = new_name.empty() ? "ACCOUNTS.GLA" : new_name;
  if (old_name.empty() && new_name.empty()) {
    check.absent = "the set has no chart of accounts";
    proof.files.push_back(std::move(check));
    return;
  }
  OldChart chart;
  if (!old_name.empty()) chart = ReadOldChart(files.old_dir / old_name, ledger);
  std::map<std::int32_t, Budget> budgets;
  const std::string bud = files.Old(".BUD");
  if (!bud.empty()) budgets = ReadOldBudget(files.old_dir / bud, chart);
  for (const auto& [no, b] : budgets) {
    Amount sum;
    for (const Amount& m : b) sum += m;
    ledger.Account(no).budget.old_value = sum.cents;
  }

  Comparer cmp(check);
  RecordStream old_in(files.old_dir / (old_name.empty() ? std::string("-") : old_name),
                      OldChr::kSize);
  RecordStream new_in(files.new_dir / (new_name.empty() ? std::string("-") : new_name),
                      NewGla::kSize);
  if (old_name.empty()) cmp.Extra("a new chart of accounts without an old one");
  if (new_name.empty()) cmp.Missing("the new chart of accounts (.GLA)");
  std::string titles[2];
  while (R r = old_in.Next()) {
    const long n = old_in.Number();
    if (n < kOldChrHeaders) {
      ++check.old_headers;
      if (n >= 1) titles[n - 1] = rec::GetText(r, OldChr::ACCOUNT_NAME);
      continue;
    }
    ++check.old_live;
    if (new_name.empty()) continue;
    if (n == kOldChrHeaders) {
      // The new header comes first: the titles of old records 1 and 2.
      if (R h = new_in.Next()) {
        ++check.new_headers;
        cmp.At(1, 0, "titles");
        cmp.Text("TITLE_1", "first title", titles[0], rec::GetText(h, GlaHeader::TITLE_1));
        cmp.At(2, 0, "titles");
        cmp.Text("TITLE_2", "second title", titles[1], rec::GetText(h, GlaHeader::TITLE_2));
      }
    }
    const std::int32_t no = rec::GetInt16(r, OldChr::ACCOUNT_NO);
    R w = new_in.Next();
    cmp.At(n, w ? new_in.Number() : -1, ledger.Party(no));
    if (!w) {
      cmp.Missing("the account's record");
      continue;
    }
    ++check.matched;
    ++check.new_records;
    const bool total = IsTotal(no);
    char type = static_cast<char>(rec::GetByte(r, OldChr::ACCOUNT_TYPE));
    if (total) type = no % 100 == 99 ? '2' : '1';
    cmp.Number("STATUS", "status", 0, rec::GetInt32(w, NewGla::STATUS));
    cmp.Number("ACCOUNT_NO", "account", no, rec::GetInt32(w, NewGla::ACCOUNT_NO));
    cmp.Text("ACCOUNT_NAME", "account name", rec::GetText(r, OldChr::ACCOUNT_NAME),
             rec::GetText(w, NewGla::ACCOUNT_NAME));
    cmp.Text("ACCOUNT_TYPE", "account type", std::string(1, type),
             std::string(1, static_cast<char>(rec::GetByte(w, NewGla::ACCOUNT_TYPE))));
    cmp.Money("BALANCE", "balance", total ? Amount{} : CentsOfBcd(rec::Bytes(r, OldChr::BALANCE)),
              CentsOfReal6(rec::GetReal6(w, NewGla::BALANCE)));
    const auto b = budgets.find(no);
    const bool twice = chart.records_of[no] > 1;
    bool zero = true;
    for (int m = 0; m < 12; ++m)
      if (CentsOfReal6(rec::GetReal6(w, NewGla::BUDGET, m)).cents != 0) zero = false;
    // An account that stands twice has its budget in one of its records; the others none.
    if (!(twice && zero)) {
      for (int m = 0; m < 12; ++m) {
        static const char* const kMonths[] = {
            "BUDGET[1]", "BUDGET[2]", "BUDGET[3]", "BUDGET[4]",  "BUDGET[5]",  "BUDGET[6]",
            "BUDGET[7]", "BUDGET[8]", "BUDGET[9]", "BUDGET[10]", "BUDGET[11]", "BUDGET[12]"};
        cmp.Money(kMonths[m], "budget of the month",
                  b == budgets.end() ? Amount{} : b->second[static_cast<std::size_t>(m)],
                  CentsOfReal6(rec::GetReal6(w, NewGla::BUDGET, m)));
      }
    }
  }
  // What the new file holds beyond the old records, and the new side of the trial
  // balance read from the new records themselves.
  while (R w = new_in.Next()) {
    if (new_in.Number() == 0) {
      ++check.new_headers;
      continue;
    }
    ++check.new_records;
    cmp.At(-1, new_in.Number(), ledger.Party(rec::GetInt32(w, NewGla::ACCOUNT_NO)));
    cmp.Extra("an account that no old record makes");
  }
  RecordStream accounts(files.new_dir / (new_name.empty() ? std::string("-") : new_name),
                        NewGla::kSize);
  while (R w = accounts.Next()) {
    if (accounts.Number() == 0) continue;
    const std::int32_t no = rec::GetInt32(w, NewGla::ACCOUNT_NO);
    AccountLine& a = ledger.Account(no);
    a.in_new_chart = true;
    ++a.new_records;
    if (a.name.empty()) a.name = NameText(rec::GetText(w, NewGla::ACCOUNT_NAME));
    a.old_balance_kept.new_value += CentsOfReal6(rec::GetReal6(w, NewGla::BALANCE)).cents;
    for (int m = 0; m < 12; ++m)
      a.budget.new_value += CentsOfReal6(rec::GetReal6(w, NewGla::BUDGET, m)).cents;
  }
  for (auto& [no, a] : ledger.accounts) {
    a.balance.old_value = a.old_balance;
    a.balance.new_value = a.old_balance_kept.new_value;
  }
  proof.files.push_back(std::move(check));
}

char SourceOf(R r) {
  const char s = static_cast<char>(rec::GetByte(r, OldGlt::SOURCE));
  return s == 'G' || s == 'P' || s == 'R' || s == 'Y' ? s : 'G';
}

// The date of an old record as the conversion repairs it; -1 when it cannot be repaired
// (the conversion stops at such a record).
std::int32_t RepairedDate(int day, int month, int year, bool* missing) {
  *missing = day == 0;
  if (day == 0) return DayNumberOfDate(1, 1, 80);
  std::int32_t n = DayNumberOfDate(day, month, year);
  if (n < 0) n = DayNumberOfDate(month == 2 ? 28 : 30, month, year);
  return n;
}

void ProveTransactions(const ProofFiles& files, Ledger& ledger, Proof& proof) {
  const std::string old_name = files.Old(".GLT"), new_name = files.New(".GLT");
  RecordCheck check;
  check.old_file = old_name.empty() ? "G/L transactions (.GLT)" : old_name;
  check.new_file = new_name.empty() ? check.old_file : new_name;
  if (old_name.empty() && new_name.empty()) {
    check.absent = "the set has no G/L transactions";
    proof.files.push_back(std::move(check));
    return;
  }
  Comparer cmp(check);
  RecordStream old_in(files.old_dir / (old_name.empty() ? std::string("-") : old_name),
                      OldGlt::kSize);
  RecordStream new_in(files.new_dir / (new_name.empty() ? std::string("-") : new_name),
                      NewGlt::kSize);
  if (old_name.empty()) cmp.Extra("new G/L transactions without old ones");
  if (new_name.empty()) cmp.Missing("the new G/L transactions (.GLT)");
  std::int32_t header_batches = 0;
  bool header_read = false;
  // The new side of the trial balance, from the new record as it stands.
  std::int32_t last_day = -2, last_month = 0;
  const auto add_new = [&](R w) {
    const std::int32_t no = rec::GetInt32(w, NewGlt::ACCOUNT_NO);
    const __int128 cents = CentsOfReal6(rec::GetReal6(w, NewGlt::AMOUNT)).cents;
    const std::int32_t day = rec::GetInt32(w, NewGlt::TRANS_DATE);
    if (day != last_day) {
      last_day = day;
      last_month = MonthOf(day);
    }
    AccountLine& a = ledger.Account(no);
    const Ledger::MonthOfAccount m = ledger.Month(a, last_month);
    const bool debit = rec::GetByte(w, NewGlt::DR_CR) == 'D';
    (debit ? a.debits : a.credits).new_value += cents;
    (debit ? m.account->debits : m.account->credits).new_value += cents;
    (debit ? m.all->debits : m.all->credits).new_value += cents;
  };
  const auto next_new = [&]() -> R {
    if (new_name.empty()) return nullptr;
    if (!header_read) {
      header_read = true;
      if (R h = new_in.Next()) {
        ++check.new_headers;
        header_batches = rec::GetInt32(h, GltHeader::BATCH_COUNT);
      } else {
        return nullptr;
      }
    }
    R w = new_in.Next();
    if (w) {
      ++check.new_records;
      add_new(w);
    }
    return w;
  };

  std::int32_t batch = 0, line = 1;
  while (R r = old_in.Next()) {
    const long n = old_in.Number();
    if (n < kOldGltHeaders) {
      ++check.old_headers;
      continue;
    }
    if (rec::GetInt16(r, OldGlt::DELETED) != 0) {
      ++check.old_deleted;
      continue;
    }
    ++check.old_live;
    const char mark = static_cast<char>(rec::GetByte(r, OldGlt::BATCH_MARK));
    if (mark == ' ' || mark == 'A') {
      ++batch;
      line = 1;
    } else {
      ++line;
    }
    bool missing_date = false;
    const std::int32_t date =
        RepairedDate(rec::GetInt16(r, OldGlt::DAY), rec::GetInt16(r, OldGlt::MONTH),
                     rec::GetInt16(r, OldGlt::YEAR), &missing_date);
    // The month straight from the repaired day, month and year.
    std::int32_t month = 0;
    if (date >= 0) {
      const int y = rec::GetInt16(r, OldGlt::YEAR);
      month = missing_date
                  ? 198001
                  : (y >= 0 && y < 100 ? 1900 + y : y) * 100 + rec::GetInt16(r, OldGlt::MONTH);
    }
    struct SideOf {
      const Field &account, &amount, &text, &mark;
      char dr_cr;
    };
    const SideOf sides[] = {
        {OldGlt::DR_ACCOUNT, OldGlt::DR_AMOUNT, OldGlt::DR_TEXT, OldGlt::DR_MARK, 'D'},
        {OldGlt::CR_ACCOUNT, OldGlt::CR_AMOUNT, OldGlt::CR_TEXT, OldGlt::CR_MARK, 'C'}};
    bool wrote_debit = false, wrote_any = false;
    for (const SideOf& s : sides) {
      const std::int32_t account = rec::GetInt16(r, s.account);
      if (account == 0) continue;
      const Amount amount = CentsOfBcd(rec::Bytes(r, s.amount));
      if (s.dr_cr == 'C' && wrote_debit) ++line;
      if (amount.cents == 0) continue;
      AccountLine& a = ledger.Account(account);
      (s.dr_cr == 'D' ? a.debits : a.credits).old_value += amount.cents;
      (s.dr_cr == 'D' ? a.months[month].debits : a.months[month].credits).old_value += amount.cents;
      (s.dr_cr == 'D' ? ledger.months[month].debits : ledger.months[month].credits).old_value +=
          amount.cents;
      if (s.dr_cr == 'D') wrote_debit = true;
      wrote_any = true;
      if (new_name.empty()) continue;
      R w = next_new();
      cmp.At(n, w ? new_in.Number() : -1,
             std::function<std::string()>([&ledger, account] { return ledger.Party(account); }));
      if (!w) {
        cmp.Missing(s.dr_cr == 'D' ? "the debit line" : "the credit line");
        continue;
      }
      ++check.matched;
      cmp.Number("STATUS", "status", missing_date ? kStatusRepairedDate : 0,
                 rec::GetInt32(w, NewGlt::STATUS));
      cmp.Number("ENTRY_NO", "entry number (batch and line)", batch * 100 + line,
                 rec::GetInt32(w, NewGlt::ENTRY_NO));
      cmp.Char("SOURCE", "source", SourceOf(r), rec::GetByte(w, NewGlt::SOURCE));
      cmp.Date("TRANS_DATE", "date", date, rec::GetInt32(w, NewGlt::TRANS_DATE));
      cmp.Texts("DESCRIPTION", "description", r, OldGlt::DESCRIPTION, w, NewGlt::DESCRIPTION);
      cmp.UpperTexts("REF_CODE", "reference", r, OldGlt::REF_CODE, w, NewGlt::REF_CODE);
      cmp.Texts("LINE_TEXT", "line text", r, s.text, w, NewGlt::LINE_TEXT);
      cmp.Number("ACCOUNT_NO", "account", account, rec::GetInt32(w, NewGlt::ACCOUNT_NO));
      cmp.Char("DR_CR", "debit or credit", s.dr_cr, rec::GetByte(w, NewGlt::DR_CR));
      cmp.Money("AMOUNT", "amount", amount, CentsOfReal6(rec::GetReal6(w, NewGlt::AMOUNT)));
      cmp.Char("LINE_MARK", "marked", rec::GetByte(r, s.mark) != 0 ? 'Y' : ' ',
               rec::GetByte(w, NewGlt::LINE_MARK));
    }
    if (!wrote_any) ++check.old_not_converted;
  }
  while (R w = next_new()) {
    cmp.At(-1, new_in.Number(), ledger.Party(rec::GetInt32(w, NewGlt::ACCOUNT_NO)));
    cmp.Extra("a line that no old record makes");
  }
  if (!new_name.empty()) {
    cmp.At(-1, 0, "the file's header");
    cmp.Number("BATCH_COUNT", "number of batches", batch, header_batches);
  }
  proof.files.push_back(std::move(check));
}

}  // namespace

void ProveGl(const ProofFiles& files, Proof& proof) {
  Ledger ledger;
  ProveChart(files, ledger, proof);
  ProveTransactions(files, ledger, proof);
  for (auto& [no, a] : ledger.accounts) proof.trial_balance.push_back(std::move(a));
  proof.gl_months = std::move(ledger.months);
}

}  // namespace orv::reconcile
