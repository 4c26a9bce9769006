// The configuration file, old and new: settings only, no amounts.
#include "common/config_record.h"
#include "convert/config_convert.h"
#include "tools/orvdump/file_kind.h"

namespace orv::dump {

namespace {

const Total kOldCnfTotals[] = {
    {"configuration records", Unit::Count, [](const std::uint8_t*, long) { return One(true); }},
};
const Total kNewCnfTotals[] = {
    {"configuration records", Unit::Count, [](const std::uint8_t*, long) { return One(true); }},
};

const FileKind kOldCnf{".CNF", Side::Old, "configuration", &OldCnf::kLayout, 1, nullptr, false,
                       {},     {},        kOldCnfTotals};
const FileKind kNewCnf{".CNF", Side::New, "configuration", &NewCnf::kLayout, 1, nullptr, true,
                       {},     {},        kNewCnfTotals};

const FileKind* const kKinds[] = {&kOldCnf, &kNewCnf};

}  // namespace

std::span<const FileKind* const> ConfigKinds() { return kKinds; }

}  // namespace orv::dump
