// The configuration file, old and new: settings only, no amounts.
#include "common/config_record.h"
#include "convert/config_convert.h"
#include "tools/orvdump/file_kind.h"

namespace orv::dump {

namespace {

const FileKind kOldCnf{".CNF", Side::Old, "configuration", &OldCnf::kLayout, 1, nullptr, false};
const FileKind kNewCnf{".CNF", Side::New, "configuration", &NewCnf::kLayout, 1, nullptr, true};

const FileKind* const kKinds[] = {&kOldCnf, &kNewCnf};

}  // namespace

std::span<const FileKind* const> ConfigKinds() { return kKinds; }

}  // namespace orv::dump
