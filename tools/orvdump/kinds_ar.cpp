// The Accounts Receivable files: the A/R configuration, customers and A/R
// transactions. Their totals are the reconciliation's.
#include "convert/ap/transaction_record.h"
#include "convert/ar/ar_layouts.h"
#include "tools/orvdump/file_kind.h"

namespace orv::dump {

namespace {

// The groups are filled by position, so the fields must stand in the order day, month, year.
const DateGroup kOldArtDates[] = {
    {"TRANS_DATE", &OldArt::DAY, &OldArt::MONTH, &OldArt::YEAR},
    {"DATE_2", &OldArt::DAY_2, &OldArt::MONTH_2, &OldArt::YEAR_2},
    {"DATE_3", &OldArt::DAY_3, &OldArt::MONTH_3, &OldArt::YEAR_3},
};
const SubRecord kArtLines[] = {
    {&NewArt::LINE_1, &TransactionLine::kLayout},
    {&NewArt::LINE_2, &TransactionLine::kLayout},
    {&NewArt::LINE_3, &TransactionLine::kLayout},
};

// The second note's length byte may say more than 50; the conversion takes 50.
const Field* const kOldArfLongTexts[] = {&OldArf::AR_NOTE_2};

// Members are filled by position too: the empty braces stand for dates, subs and stems, so that
// the last entry reaches long_texts.
const FileKind kOldArf{
    ".ARF", Side::Old, "A/R configuration", &OldArf::kLayout, 1, nullptr, false, {},
    {},     {},        kOldArfLongTexts};
const FileKind kNewArf{".ARF", Side::New, "A/R configuration", &NewArf::kLayout, 1, nullptr, true};
const FileKind kOldCus{".CUS", Side::Old, "customers", &OldCus::kLayout, 1, nullptr, false};
const FileKind kNewAra{".ARA", Side::New, "customer accounts", &NewAra::kLayout, 1, nullptr, true};
// Records 0 and 1 are headers here and data starts at record 2; the new .ART file has one header,
// so its data starts at record 1.
const FileKind kOldArt{".ART",  Side::Old, "A/R transactions", &OldArt::kLayout, 2,
                       nullptr, false,     kOldArtDates};
const FileKind kNewArt{
    ".ART", Side::New, "A/R transactions", &NewArt::kLayout, 1, &NewTransactionHeader::kLayout,
    true,   {},        kArtLines};

// Both sides of .ARF and .ART are listed, so such a name has two candidates until a side is given
// or the contents decide.
const FileKind* const kKinds[] = {&kOldArf, &kNewArf, &kOldCus, &kNewAra, &kOldArt, &kNewArt};

}  // namespace

std::span<const FileKind* const> ArKinds() { return kKinds; }

}  // namespace orv::dump
