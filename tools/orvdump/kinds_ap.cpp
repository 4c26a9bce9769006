// The Accounts Payable files: vendors, the A/P configuration and the A/P transactions.
// Their totals, with the payment records that the conversion adds for paid batches,
// are the reconciliation's.
#include "convert/ap/ap_layouts.h"
#include "convert/ap/transaction_record.h"
#include "convert/payroll/prf_layout.h"
#include "tools/orvdump/file_kind.h"

namespace orv::dump {

namespace {

const SubRecord kAptLines[] = {
    {&NewApt::LINE_1, &TransactionLine::kLayout},
    {&NewApt::LINE_2, &TransactionLine::kLayout},
    {&NewApt::LINE_3, &TransactionLine::kLayout},
};
const SubRecord kApfPositions[] = {{&NewApf::ITEM_POS, &CheckPosition::kLayout}};

const FileKind kOldApv{".APV", Side::Old, "vendors", &OldApv::kLayout, 1, nullptr, false};
const FileKind kNewApa{".APA", Side::New, "vendor accounts", &NewApa::kLayout, 1, nullptr, true};
const FileKind kOldApc{".APC", Side::Old, "A/P configuration", &OldApc::kLayout, 1, nullptr, false};
const FileKind kNewApf{".APF", Side::New, "A/P configuration", &NewApf::kLayout, 1, nullptr,
                       true,   {},        kApfPositions};
const FileKind kOldApt{".APT", Side::Old, "A/P transactions", &OldApt::kLayout, 2, nullptr, false};
const FileKind kNewApt{
    ".APT", Side::New, "A/P transactions", &NewApt::kLayout, 1, &NewTransactionHeader::kLayout,
    true,   {},        kAptLines};

const FileKind* const kKinds[] = {&kOldApv, &kNewApa, &kOldApc, &kNewApf, &kOldApt, &kNewApt};

}  // namespace

std::span<const FileKind* const> ApKinds() { return kKinds; }

}  // namespace orv::dump
