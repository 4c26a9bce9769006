// The configuration file, old and new: settings only, no amounts.
#include "common/config_record.h"
#include "convert/config_convert.h"
#include "convert/reconcile/file_kinds.h"

namespace orv::reconcile {

namespace {

// The lambda never looks at the record, so the total is the number of records after the one header
// record: a file of three gives 2.
const Total kOldCnfTotals[] = {
    {"configuration records", Unit::Count, [](const std::uint8_t*, long) { return One(true); }},
};
const Total kNewCnfTotals[] = {
    {"configuration records", Unit::Count, [](const std::uint8_t*, long) { return One(true); }},
};

// A name that starts with a dot gets the set name in front: set "ABC" is expected to yield
// "ABC.CNF".
const char* const kCnfBecomes[] = {".CNF"};

const Kind kOldCnf{".CNF",        Side::Old, "configuration", &OldCnf::kLayout, 1,
                   kOldCnfTotals, {},        kCnfBecomes};
const Kind kNewCnf{".CNF", Side::New, "configuration", &NewCnf::kLayout, 1, kNewCnfTotals};

const Kind* const kKinds[] = {&kOldCnf, &kNewCnf};

}  // namespace

std::span<const Kind* const> ConfigKinds() { return kKinds; }

}  // namespace orv::reconcile
