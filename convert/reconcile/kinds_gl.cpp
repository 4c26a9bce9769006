// The General Ledger files: the chart of accounts with the budget, and the G/L
// transactions.
//
// An old transaction carries a debit and a credit side (account 0: no such side); the
// new file holds one record per side, marked "D" or "C", and drops sides whose amount
// is zero, which leaves the totals as they were. Accounts whose number ends in 9 are
// totals: the conversion sets their balance to 0, so the balances compared are those
// of the other accounts.
//
// The budget goes into the accounts' records: the conversion looks each budget record's
// account up in its table of the chart (the first 2,000 accounts, numbers above 0) and
// skips the budgets it does not find; a later budget of the same account replaces the
// earlier one. Those budgets are the explained difference of the budget amounts.
#include <algorithm>
#include <map>
#include <utility>

#include "convert/gl/gl_layouts.h"
#include "convert/reconcile/file_kinds.h"

namespace orv::reconcile {

namespace {

using R = const std::uint8_t*;

constexpr char kBudgetKey[] = "G/L budget amounts";

bool IsTotalAccount(std::int32_t no) { return no % 10 == 9; }  // the remainder keeps the sign

bool Live(R r) { return rec::GetInt16(r, OldGlt::DELETED) == 0; }
bool StartsBatch(R r) {
  return MarkIs(r, OldGlt::BATCH_MARK, ' ') || MarkIs(r, OldGlt::BATCH_MARK, 'A');
}

Amount OldSide(R r, const Field& account, const Field& amount) {
  return Live(r) && rec::GetInt16(r, account) != 0 ? Money(r, amount) : Amount{};
}
Amount NewSide(R r, char side) {
  return MarkIs(r, NewGlt::DR_CR, side) ? Cents(r, NewGlt::AMOUNT) : Amount{};
}
// A side without an account is no side: the conversion writes nothing for it.
Amount Unposted(R r, const Field& account, const Field& amount) {
  return Live(r) && rec::GetInt16(r, account) == 0 ? Money(r, amount) : Amount{};
}

Amount BudgetOf(R r) {
  Amount a;
  for (int m = 0; m < OldBud::BUDGET.count; ++m) a += Money(r, OldBud::BUDGET, m);
  return a;
}

// The chart as the conversion's table will hold it, and the account numbers that stand
// in it more than once.
class ChartRules : public Rules {
 public:
  ChartRules(OldSet& set, std::string file) : set_(set), file_(std::move(file)) {}
  void Record(R r, long record_no) override {
    accounts_.emplace_back(rec::GetInt16(r, OldChr::ACCOUNT_NO), record_no);
  }
  void End() override {
    ChartAccounts& c = set_.chart;
    c.present = true;
    for (std::size_t i = 0; i < accounts_.size(); ++i)
      (i < ChartAccounts::kChartSlots ? c.held : c.beyond).push_back(accounts_[i].first);
    std::sort(c.held.begin(), c.held.end());
    std::sort(c.beyond.begin(), c.beyond.end());
    std::sort(accounts_.begin(), accounts_.end());
    for (std::size_t i = 0; i < accounts_.size();) {
      std::size_t j = i;
      std::vector<long> records;
      while (j < accounts_.size() && accounts_[j].first == accounts_[i].first)
        records.push_back(accounts_[j++].second);
      if (records.size() > 1)
        set_.AddNote("G/L account " + std::to_string(accounts_[i].first) + " stands in the chart " +
                         (records.size() == 2 ? std::string("twice")
                                              : std::to_string(records.size()) + " times") +
                         ": every one of its records is converted, and a budget of the account "
                         "goes to one of them",
                     file_, records);
      i = j;
    }
  }

 private:
  OldSet& set_;
  std::string file_;
  std::vector<std::pair<std::int32_t, long>> accounts_;  // number, record
};

// Which budget records reach the accounts.
class BudgetRules : public Rules {
 public:
  BudgetRules(OldSet& set, std::string file) : set_(set), file_(std::move(file)) {}
  void Record(R r, long record_no) override {
    const Amount amount = BudgetOf(r);
    const std::int32_t account = rec::GetInt16(r, OldBud::ACCOUNT_NO);
    const ChartAccounts& chart = set_.chart;
    const char* reason = nullptr;
    if (!chart.present)
      reason =
          "the set has no chart of accounts (.CHR): the conversion does not convert its budget";
    else if (account <= 0)
      reason = "budget without an account number (0 or below): the conversion looks no account up";
    else if (!chart.Holds(account))
      reason = chart.Beyond(account)
                   ? "budget of an account beyond the first 2,000 of the chart, which is all the "
                     "conversion's table of accounts holds: not converted"
                   : "budget of an account that is not in the chart: not converted";
    if (reason) {
      set_.Explain(kBudgetKey, reason, file_, record_no, Negated(amount));
      return;
    }
    auto [it, first] = latest_.try_emplace(account, record_no, amount);
    if (first) return;
    set_.Explain(kBudgetKey,
                 "budget that a later budget record of the same account replaces in the account",
                 file_, it->second.first, Negated(it->second.second));
    it->second = {record_no, amount};
  }

 private:
  OldSet& set_;
  std::string file_;
  std::map<std::int32_t, std::pair<long, Amount>> latest_;  // account: record, amount
};

const Total kOldChrTotals[] = {
    {"G/L accounts", Unit::Count, [](R, long) { return One(true); }},
    {"G/L account balances (without total accounts)", Unit::Money,
     [](R r, long) {
       return IsTotalAccount(rec::GetInt16(r, OldChr::ACCOUNT_NO)) ? Amount{}
                                                                   : Money(r, OldChr::BALANCE);
     }},
    {"G/L balances of total accounts (dropped)", Unit::Money,
     [](R r, long) {
       return IsTotalAccount(rec::GetInt16(r, OldChr::ACCOUNT_NO)) ? Money(r, OldChr::BALANCE)
                                                                   : Amount{};
     }},
    // A chart without a budget file has budgets of 0.
    {kBudgetKey, Unit::Money, [](R, long) { return Amount{}; }, false, false},
};
const Total kNewGlaTotals[] = {
    {"G/L accounts", Unit::Count, [](R, long) { return One(true); }},
    {"G/L account balances (without total accounts)", Unit::Money,
     [](R r, long) { return Cents(r, NewGla::BALANCE); }},
    {kBudgetKey, Unit::Money,
     [](R r, long) {
       Amount a;
       for (int m = 0; m < NewGla::BUDGET.count; ++m) a += Cents(r, NewGla::BUDGET, m);
       return a;
     }},
};
const Total kOldBudTotals[] = {
    {"G/L budget records", Unit::Count, [](R, long) { return One(true); }},
    {kBudgetKey, Unit::Money, [](R r, long) { return BudgetOf(r); }},
};

const Total kOldGltTotals[] = {
    {"G/L deleted records", Unit::Count, [](R r, long) { return One(!Live(r)); }},
    {"G/L batches", Unit::Count, [](R r, long) { return One(Live(r) && StartsBatch(r)); }},
    // The conversion writes a side whose amount in cents is not zero.
    {"G/L debit lines", Unit::Count,
     [](R r, long) { return One(OldSide(r, OldGlt::DR_ACCOUNT, OldGlt::DR_AMOUNT).cents != 0); }},
    {"G/L credit lines", Unit::Count,
     [](R r, long) { return One(OldSide(r, OldGlt::CR_ACCOUNT, OldGlt::CR_AMOUNT).cents != 0); }},
    {"G/L debits", Unit::Money,
     [](R r, long) { return OldSide(r, OldGlt::DR_ACCOUNT, OldGlt::DR_AMOUNT); }},
    {"G/L credits", Unit::Money,
     [](R r, long) { return OldSide(r, OldGlt::CR_ACCOUNT, OldGlt::CR_AMOUNT); }},
    {"G/L amounts on sides without account (not converted)", Unit::Money,
     [](R r, long) {
       Amount a = Unposted(r, OldGlt::DR_ACCOUNT, OldGlt::DR_AMOUNT);
       a += Unposted(r, OldGlt::CR_ACCOUNT, OldGlt::CR_AMOUNT);
       return a;
     }},
};
const Total kNewGltTotals[] = {
    {"G/L batches", Unit::Count,
     [](R r, long) { return Count(rec::GetInt32(r, GltHeader::BATCH_COUNT)); }, true},
    {"G/L debit lines", Unit::Count, [](R r, long) { return One(MarkIs(r, NewGlt::DR_CR, 'D')); }},
    {"G/L credit lines", Unit::Count, [](R r, long) { return One(MarkIs(r, NewGlt::DR_CR, 'C')); }},
    {"G/L debits", Unit::Money, [](R r, long) { return NewSide(r, 'D'); }},
    {"G/L credits", Unit::Money, [](R r, long) { return NewSide(r, 'C'); }},
    {"G/L lines dated 1 January 1980 for a missing date", Unit::Count,
     [](R r, long) { return One(rec::GetInt32(r, NewGlt::STATUS) == kStatusRepairedDate); }},
};

const char* const kChrBecomes[] = {".GLA"};
const char* const kGltBecomes[] = {".GLT"};

template <typename T>
std::unique_ptr<Rules> Make(OldSet& set, const std::string& file) {
  return std::make_unique<T>(set, file);
}

const Kind kOldChr{".CHR",        Side::Old, "chart of accounts", &OldChr::kLayout, kOldChrHeaders,
                   kOldChrTotals, {},        kChrBecomes,         Make<ChartRules>};
// The budget goes into the accounts of .GLA; the file itself stays.
const Kind kOldBud{".BUD",        Side::Old, "budget", &OldBud::kLayout,  1,
                   kOldBudTotals, {},        {},       Make<BudgetRules>, true};
const Kind kNewGla{".GLA", Side::New, "G/L accounts", &NewGla::kLayout, 1, kNewGlaTotals};
const Kind kOldGlt{".GLT",        Side::Old, "G/L transactions", &OldGlt::kLayout, kOldGltHeaders,
                   kOldGltTotals, {},        kGltBecomes};
const Kind kNewGlt{".GLT", Side::New, "G/L transactions", &NewGlt::kLayout, 1, kNewGltTotals};

const Kind* const kKinds[] = {&kOldChr, &kOldBud, &kNewGla, &kOldGlt, &kNewGlt};

}  // namespace

std::span<const Kind* const> GlKinds() { return kKinds; }

}  // namespace orv::reconcile
