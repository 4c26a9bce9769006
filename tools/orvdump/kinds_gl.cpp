// The General Ledger files: the chart of accounts with the budget, and the G/L
// transactions. Their totals are the reconciliation's.
#include "convert/gl/gl_layouts.h"
#include "tools/orvdump/file_kind.h"

namespace orv::dump {

namespace {

const DateGroup kOldGltDates[] = {{"DATE", &OldGlt::DAY, &OldGlt::MONTH, &OldGlt::YEAR}};

const FileKind kOldChr{
    ".CHR",           Side::Old, "chart of accounts", &OldChr::kLayout, kOldChrHeaders,
    &OldChr::kLayout, false};
const FileKind kOldBud{".BUD", Side::Old, "budget", &OldBud::kLayout, 1, nullptr, false};
const FileKind kNewGla{".GLA", Side::New, "G/L accounts", &NewGla::kLayout, 1, &GlaHeader::kLayout,
                       true};
const FileKind kOldGlt{".GLT",  Side::Old, "G/L transactions", &OldGlt::kLayout, kOldGltHeaders,
                       nullptr, false,     kOldGltDates};
const FileKind kNewGlt{
    ".GLT", Side::New, "G/L transactions", &NewGlt::kLayout, 1, &GltHeader::kLayout, true};

const FileKind* const kKinds[] = {&kOldChr, &kOldBud, &kNewGla, &kOldGlt, &kNewGlt};

}  // namespace

std::span<const FileKind* const> GlKinds() { return kKinds; }

}  // namespace orv::dump
