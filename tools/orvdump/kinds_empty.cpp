// The files that the end of the run creates empty (one record of zero bytes), with
// the record sizes the reconciliation knows them by.
#include "convert/reconcile/empty_files.h"
#include "tools/orvdump/file_kind.h"

namespace orv::dump {

namespace {

using reconcile::kAprLayout;
using reconcile::kArrLayout;
using reconcile::kCkfLayout;
using reconcile::kGlrLayout;

const FileKind kNewGlr{".GLR", Side::New, "empty file", &kGlrLayout, 1, nullptr, true};
const FileKind kNewApr{".APR", Side::New, "empty file", &kAprLayout, 1, nullptr, true};
const FileKind kNewArr{".ARR", Side::New, "empty file", &kArrLayout, 1, nullptr, true};
const FileKind kNewCkf{".CKF", Side::New, "empty file", &kCkfLayout, 1, nullptr, true};

const FileKind* const kKinds[] = {&kNewGlr, &kNewApr, &kNewArr, &kNewCkf};

}  // namespace

std::span<const FileKind* const> EmptyFileKinds() { return kKinds; }

}  // namespace orv::dump
