#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/run.h"

namespace orv {

// The second address block's city line: CITY, a blank, STATE, a blank and ZIP, joined
// as they are and cut to 30 characters.
std::string AltCityLine(std::string_view city, std::string_view state, std::string_view zip);

// Maps one live old customer record onto the new record buffer, which carries over from
// the record before (every field is set; only the bytes behind a text's last character
// may keep an earlier record's characters). In alphabetic mode it adds the customer's
// pair of numbers to NumberMap.
void MapCustomer(Run& run, const std::uint8_t* old_rec, std::uint8_t* new_rec);

// "CONVERT CUSTOMER ACCOUNTS:" — the set's .CUS (191-byte records) into .ARA (350 bytes).
Outcome ConvertCustomers(Run& run);

}  // namespace orv
