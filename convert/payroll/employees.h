#pragma once
// The employee accounts: the set's .EMP becomes the new employee file .PRA, whose
// year-to-date totals start at zero for the payroll transactions to fill.
#include <cstdint>
#include <string_view>

#include "convert/run.h"

namespace orv {

inline constexpr std::string_view kBeginningBalanceNote =
    "PLEASE NOTE:Employee BEGINNING BALANCES NOT CONVERTED, Adjust YTD accordingly.";

// Maps one old employee record onto the new record buffer, which is not cleared in
// between: every field is written for every employee. The date repair may end the run.
void MapEmployee(Run& run, const std::uint8_t* old_rec, std::uint8_t* new_rec);

// "CONVERT EMPLOYEE ACCOUNTS:" — the set's .EMP (551-byte records) to .PRA (556).
Outcome ConvertEmployees(Run& run);

}  // namespace orv
