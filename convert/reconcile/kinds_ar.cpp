// The Accounts Receivable files: the A/R configuration, customers and A/R
// transactions.
//
// Every old transaction record becomes one new record whose lines carry its debit and
// credit amounts, marked "D" and "C" (for types "C" and "P" the credit stands first).
// A customer's VALUE_4 is an amount and becomes cents; VALUE_2 and VALUE_3 are values
// taken over as they are.
#include "convert/ap/transaction_record.h"
#include "convert/ar/ar_layouts.h"
#include "convert/reconcile/file_kinds.h"

namespace orv::reconcile {

namespace {

using R = const std::uint8_t*;

// Any nonzero DELETED, negative ones too, takes the record out of the live totals.
bool Live(R r) { return rec::GetInt16(r, OldArt::DELETED) == 0; }
// Looks at the mark alone, so the batch total also asks Live; without that, a deleted record that
// opened a batch would still be counted.
bool StartsBatch(R r) {
  return MarkIs(r, OldArt::BATCH_MARK, ' ') || MarkIs(r, OldArt::BATCH_MARK, 'A');
}
bool LiveCustomer(R r) { return rec::GetInt16(r, OldCus::DELETED) == 0; }

const Total kOldArfTotals[] = {
    {"A/R configurations", Unit::Count, [](R, long) { return One(true); }},
};
const Total kNewArfTotals[] = {
    {"A/R configurations", Unit::Count, [](R, long) { return One(true); }},
};
// Each record falls into exactly one of the two counts. A deleted customer adds an empty Amount,
// so its VALUE_4 stays out of the money total.
const Total kOldCusTotals[] = {
    {"customers", Unit::Count, [](R r, long) { return One(LiveCustomer(r)); }},
    {"customers deleted", Unit::Count, [](R r, long) { return One(!LiveCustomer(r)); }},
    {"customers' amounts", Unit::Money,
     [](R r, long) { return LiveCustomer(r) ? Money(r, OldCus::VALUE_4) : Amount{}; }},
};
const Total kNewAraTotals[] = {
    {"customers", Unit::Count, [](R, long) { return One(true); }},
    {"customers' amounts", Unit::Money, [](R r, long) { return Cents(r, NewAra::VALUE_4); }},
};
// For example, a live record with debit 100 and credit 100 and a deleted one with debit 50 give 1
// transaction, 1 deleted record, debits of 100 and credits of 100.
const Total kOldArtTotals[] = {
    {"A/R transactions", Unit::Count, [](R r, long) { return One(Live(r)); }},
    {"A/R deleted records", Unit::Count, [](R r, long) { return One(!Live(r)); }},
    {"A/R batches", Unit::Count, [](R r, long) { return One(Live(r) && StartsBatch(r)); }},
    {"A/R debits", Unit::Money,
     [](R r, long) { return Live(r) ? Money(r, OldArt::DR_AMOUNT) : Amount{}; }},
    {"A/R credits", Unit::Money,
     [](R r, long) { return Live(r) ? Money(r, OldArt::CR_AMOUNT) : Amount{}; }},
};
// The batch count is a stored number read through the header's layout, whereas the old side counts
// the live records that start a batch. Labels shared with kOldArtTotals are spelled alike, so
// reword them in both tables.
const Total kNewArtTotals[] = {
    {"A/R transactions", Unit::Count, [](R, long) { return One(true); }},
    {"A/R batches", Unit::Count,
     [](R r, long) { return Count(rec::GetInt32(r, NewTransactionHeader::BATCH_COUNT)); }, true},
    {"A/R debits", Unit::Money, [](R r, long) { return TransactionSide(r, 'D'); }},
    {"A/R credits", Unit::Money, [](R r, long) { return TransactionSide(r, 'C'); }},
};

const char* const kArfBecomes[] = {".ARF"};
const char* const kCusBecomes[] = {".ARA"};
const char* const kArtBecomes[] = {".ART"};

const Kind kOldArf{".ARF",        Side::Old, "A/R configuration", &OldArf::kLayout, 1,
                   kOldArfTotals, {},        kArfBecomes};
// The extension is the same as kOldArf's; Side is what tells the two apart.
const Kind kNewArf{".ARF", Side::New, "A/R configuration", &NewArf::kLayout, 1, kNewArfTotals};
const Kind kOldCus{".CUS", Side::Old,     "customers", &OldCus::kLayout,
                   1,      kOldCusTotals, {},          kCusBecomes};
const Kind kNewAra{".ARA", Side::New, "customer accounts", &NewAra::kLayout, 1, kNewAraTotals};
const Kind kOldArt{".ART",        Side::Old, "A/R transactions", &OldArt::kLayout, 2,
                   kOldArtTotals, {},        kArtBecomes};
const Kind kNewArt{".ART", Side::New, "A/R transactions", &NewArt::kLayout, 1, kNewArtTotals};

// ArKinds returns a view of this table, so a Kind defined above but not listed here would not
// reach its callers.
const Kind* const kKinds[] = {&kOldArf, &kNewArf, &kOldCus, &kNewAra, &kOldArt, &kNewArt};

}  // namespace

std::span<const Kind* const> ArKinds() { return kKinds; }

}  // namespace orv::reconcile
