// The General Ledger files: the chart of accounts with the budget, and the G/L
// transactions.
//
// An old transaction carries a debit and a credit side (account 0: no such side); the
// new file holds one record per side, marked "D" or "C", and drops sides whose amount
// is zero, which leaves the totals as they were. Accounts whose number ends in 9 are
// totals: the conversion sets their balance to 0, so the balances compared are those
// of the other accounts.
#include "convert/gl/gl_layouts.h"
#include "tools/orvdump/file_kind.h"

namespace orv::dump {

namespace {

using R = const std::uint8_t*;

bool IsTotalAccount(std::int32_t no) { return no % 10 == 9; }  // the remainder keeps the sign

bool Live(R r) { return rec::GetInt16(r, OldGlt::DELETED) == 0; }
bool StartsBatch(R r) {
  const auto mark = rec::GetByte(r, OldGlt::BATCH_MARK);
  return mark == ' ' || mark == 'A';
}

Amount OldSide(R r, const Field& account, const Field& amount) {
  return Live(r) && rec::GetInt16(r, account) != 0 ? Money(r, amount) : Amount{};
}
Amount NewSide(R r, char side) {
  return rec::GetByte(r, NewGlt::DR_CR) == side ? Cents(r, NewGlt::AMOUNT) : Amount{};
}
// A side without an account is no side: the conversion writes nothing for it.
Amount Unposted(R r, const Field& account, const Field& amount) {
  return Live(r) && rec::GetInt16(r, account) == 0 ? Money(r, amount) : Amount{};
}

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
};
const Total kNewGlaTotals[] = {
    {"G/L accounts", Unit::Count, [](R, long) { return One(true); }},
    {"G/L account balances (without total accounts)", Unit::Money,
     [](R r, long) { return Cents(r, NewGla::BALANCE); }},
    {"G/L budget amounts in the accounts", Unit::Money,
     [](R r, long) {
       Amount a;
       for (int m = 0; m < NewGla::BUDGET.count; ++m) a += Cents(r, NewGla::BUDGET, m);
       return a;
     }},
};
const Total kOldBudTotals[] = {
    {"G/L budget records", Unit::Count, [](R, long) { return One(true); }},
    {"G/L budget amounts in the budget file", Unit::Money,
     [](R r, long) {
       Amount a;
       for (int m = 0; m < OldBud::BUDGET.count; ++m) a += Money(r, OldBud::BUDGET, m);
       return a;
     }},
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
    {"G/L debit lines", Unit::Count,
     [](R r, long) { return One(rec::GetByte(r, NewGlt::DR_CR) == 'D'); }},
    {"G/L credit lines", Unit::Count,
     [](R r, long) { return One(rec::GetByte(r, NewGlt::DR_CR) == 'C'); }},
    {"G/L debits", Unit::Money, [](R r, long) { return NewSide(r, 'D'); }},
    {"G/L credits", Unit::Money, [](R r, long) { return NewSide(r, 'C'); }},
    {"G/L lines dated 1 January 1980 for a missing date", Unit::Count,
     [](R r, long) { return One(rec::GetInt32(r, NewGlt::STATUS) == kStatusRepairedDate); }},
};

const DateGroup kOldGltDates[] = {{"DATE", &OldGlt::DAY, &OldGlt::MONTH, &OldGlt::YEAR}};

const FileKind kOldChr{".CHR",
                       Side::Old,
                       "chart of accounts",
                       &OldChr::kLayout,
                       kOldChrHeaders,
                       &OldChr::kLayout,
                       false,
                       {},
                       {},
                       kOldChrTotals};
const FileKind kOldBud{".BUD", Side::Old, "budget", &OldBud::kLayout, 1, nullptr,
                       false,  {},        {},       kOldBudTotals};
const FileKind kNewGla{".GLA", Side::New,           "G/L accounts", &NewGla::kLayout,
                       1,      &GlaHeader::kLayout, true,           {},
                       {},     kNewGlaTotals};
const FileKind kOldGlt{
    ".GLT",       Side::Old, "G/L transactions", &OldGlt::kLayout, kOldGltHeaders, nullptr, false,
    kOldGltDates, {},        kOldGltTotals};
const FileKind kNewGlt{
    ".GLT", Side::New, "G/L transactions", &NewGlt::kLayout, 1, &GltHeader::kLayout, true,
    {},     {},        kNewGltTotals};

const FileKind* const kKinds[] = {&kOldChr, &kOldBud, &kNewGla, &kOldGlt, &kNewGlt};

}  // namespace

std::span<const FileKind* const> GlKinds() { return kKinds; }

}  // namespace orv::dump
