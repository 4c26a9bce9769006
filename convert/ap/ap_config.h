#pragma once
#include <cstdint>

#include "convert/run.h"

namespace orv {

// The columns of the eight cells of a check's detail line.
inline constexpr std::uint8_t kDetailColumns[8] = {1, 9, 20, 30, 44, 58, 71, 0};
// The number of detail lines per block.
inline constexpr std::uint8_t kDetailLines = 15;

// Fills ITEM_POS and PRINT_ORDER of a new configuration record from its positions,
// first detail rows, number of detail lines and detail columns, and writes
// " Initializing checkwriting parameters." at the cursor.
//
// Items 1 to 9 are the single items of the check; items 10 to 153 are the first detail
// block and 154 to 297 the second, each with room for 18 lines of 8 cells: cell c of
// line i is item 8 x i + c + 1 in the first block and 144 items further in the second.
// The print order lists every item by row, then column, ties in item-number order.
void InitCheckLayout(Run& run, std::uint8_t* record);

// Maps one old configuration record onto a new one (all of it, from zero bytes), sets
// ApConfigAccount and builds the check layout.
void MapApConfig(Run& run, const std::uint8_t* old_rec, std::uint8_t* new_rec);

// "CONVERT A/P CONFIGURATION:" — the set's .APC (64-byte records, moved to .OLD) into
// .APF (1279 bytes).
Outcome ConvertApConfig(Run& run);

}  // namespace orv
