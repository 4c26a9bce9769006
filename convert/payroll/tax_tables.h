#pragma once
// The withholding tables: records 1 to 3 of the set's .tax file (federal, state, city)
// become three table files of their own, named after the payroll state code.
#include <cstdint>
#include <string>

#include "convert/run.h"

namespace orv {

// "FEDERAL.TAX", "STATE-" + PayrollState + ".TAX" and "CITY-" + PayrollState + ".TAX".
std::string FederalTaxFile();
std::string StateTaxFile(const Run& run);
std::string CityTaxFile(const Run& run);

// Converts one old table record into a new one (every byte of it is written).
void MapTaxTable(const std::uint8_t* old_table, std::uint8_t* new_table);

// "CONVERT PAYROLL TAX TABLES:" — the set's .tax (2593-byte records) to three files of
// 808-byte records.
Outcome ConvertTaxTables(Run& run);

}  // namespace orv
