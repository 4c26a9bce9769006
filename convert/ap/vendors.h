#pragma once
#include <cstdint>

#include "convert/run.h"

namespace orv {

// Maps one live old vendor record onto the new record buffer, which carries over from
// the record before (every field is set; only the bytes behind a text's last character
// may keep an earlier record's characters). In alphabetic mode it adds the vendor's
// pair of numbers to NumberMap.
void MapVendor(Run& run, const std::uint8_t* old_rec, std::uint8_t* new_rec);

// "CONVERT VENDOR ACCOUNTS:" — the set's .APV (188-byte records) into .APA (225 bytes).
Outcome ConvertVendors(Run& run);

}  // namespace orv
