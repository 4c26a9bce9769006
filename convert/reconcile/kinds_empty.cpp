// The files that the end of the run creates empty: no totals, but the after side lists
// them with their records.
#include "convert/reconcile/empty_files.h"
#include "convert/reconcile/file_kinds.h"

namespace orv::reconcile {

namespace {

const Kind kNewGlr{".GLR", Side::New, "empty file", &kGlrLayout, 1};
const Kind kNewApr{".APR", Side::New, "empty file", &kAprLayout, 1};
const Kind kNewArr{".ARR", Side::New, "empty file", &kArrLayout, 1};
const Kind kNewCkf{".CKF", Side::New, "empty file", &kCkfLayout, 1};

const Kind* const kKinds[] = {&kNewGlr, &kNewApr, &kNewArr, &kNewCkf};

}  // namespace

std::span<const Kind* const> EmptyFileKinds() { return kKinds; }

}  // namespace orv::reconcile
