#pragma once
#include <cstdint>

#include "convert/run.h"

namespace orv {

// Maps one old A/R configuration record onto a new one (all of it, from zero bytes).
void MapArConfig(const std::uint8_t* old_rec, std::uint8_t* new_rec);

// "CONVERT A/R CONFIGURATION:" — the set's .ARF (391-byte records, moved to .OLD) into
// the new .ARF (400 bytes).
Outcome ConvertArConfig(Run& run);

}  // namespace orv
