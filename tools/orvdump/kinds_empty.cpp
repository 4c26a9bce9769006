// The files that the end of the run creates empty (one record of zero bytes): no
// converter writes them, and no layout of their records is given; only their record
// sizes are known (those of the new G/L and A/P transaction files, and 108 bytes).
#include "convert/ap/transaction_record.h"
#include "convert/gl/gl_layouts.h"
#include "tools/orvdump/file_kind.h"

namespace orv::dump {

namespace {

constexpr std::uint16_t kCheckFileRecordSize = 108;

constexpr Layout kGlr{"GLR", NewGlt::kSize, {}};
constexpr Layout kApr{"APR", NewApt::kSize, {}};
constexpr Layout kArr{"ARR", NewApt::kSize, {}};
constexpr Layout kCkf{"CKF", kCheckFileRecordSize, {}};

const FileKind kNewGlr{".GLR", Side::New, "empty file", &kGlr, 1, nullptr, true};
const FileKind kNewApr{".APR", Side::New, "empty file", &kApr, 1, nullptr, true};
const FileKind kNewArr{".ARR", Side::New, "empty file", &kArr, 1, nullptr, true};
const FileKind kNewCkf{".CKF", Side::New, "empty file", &kCkf, 1, nullptr, true};

const FileKind* const kKinds[] = {&kNewGlr, &kNewApr, &kNewArr, &kNewCkf};

}  // namespace

std::span<const FileKind* const> EmptyFileKinds() { return kKinds; }

}  // namespace orv::dump
