#pragma once
// The payroll configuration: the set's .PRF with the check number and check account of
// .PRK becomes the new .PRF with eight tax slots, their labels, the G/L accounts and the
// check-printing layout. The old and the new record stay in the run for the later
// payroll converters, and the company's state code names the state and city tax tables.
#include <cstdint>
#include <string_view>

#include "convert/run.h"

namespace orv {

inline constexpr std::string_view kCheckLayoutTitle = "Please Wait";
inline constexpr std::string_view kCheckLayoutText = "Initializing checkwriting parameters.";

// Builds the new configuration record (zero bytes first) from the old record and the
// check-number record of .PRK, without the check-field positions and print order.
void MapPayrollConfig(const std::uint8_t* old_prf, const std::uint8_t* prk, std::uint8_t* new_prf);

// The check fields' positions from the layout settings, and the print order: the field
// numbers sorted by (row, column), equal positions in field order.
void FillCheckLayout(std::uint8_t* new_prf);
// FillCheckLayout behind a "Please Wait" pop-up.
void InitPayrollCheckLayout(Run& run, std::uint8_t* new_prf);

// "CONVERT PAYROLL CONFIGURATION:" — the set's .PRF (355-byte records) to 600 bytes.
Outcome ConvertPayrollConfig(Run& run);

}  // namespace orv
