#pragma once
// Record layouts of the withholding tables: the old table record of the set's .tax file
// (five schedules of fourteen bracket rows) and the new table record of the federal,
// state and city table files (three schedules).
#include "common/layout.h"

namespace orv {

// One bracket row of an old schedule (30 bytes).
#define ORV_OLD_TAX_ROW(F)      \
  F(ROW_VALUE_1, 0, 10, Bcd10)  \
  F(ROW_VALUE_2, 10, 10, Bcd10) \
  F(ROW_RATE, 20, 10, Bcd10)
ORV_LAYOUT(OldTaxRow, 30, ORV_OLD_TAX_ROW);

// One schedule of an old table record (512 bytes).
#define ORV_OLD_TAX_SCHEDULE(F)          \
  F(ROW, 0, OldTaxRow::kSize, Bytes, 14) \
  F(SCHEDULE_VALUE, 480, 10, Bcd10)      \
  F(SCHEDULE_RATE, 490, 10, Bcd10)       \
  F(SCHEDULE_CODE, 500, 1, Byte)
ORV_LAYOUT(OldTaxSchedule, 512, ORV_OLD_TAX_SCHEDULE);

// The old table record (2593 bytes): record 0 a header, then federal, state, city.
#define ORV_OLD_TAX(F)                            \
  F(SCHEDULE, 0, OldTaxSchedule::kSize, Bytes, 5) \
  F(TABLE_CODE, 2560, 1, Byte)                    \
  F(TABLE_VALUE, 2561, 10, Bcd10)
ORV_LAYOUT(OldTax, 2593, ORV_OLD_TAX);

// One bracket row of a new schedule (18 bytes).
#define ORV_NEW_TAX_ROW(F)    \
  F(ROW_VALUE_1, 0, 6, Real6) \
  F(ROW_VALUE_2, 6, 6, Real6) \
  F(ROW_RATE, 12, 6, Real6)
ORV_LAYOUT(NewTaxRow, 18, ORV_NEW_TAX_ROW);

// One schedule of a new table record (265 bytes).
#define ORV_NEW_TAX_SCHEDULE(F)          \
  F(ROW, 0, NewTaxRow::kSize, Bytes, 14) \
  F(SCHEDULE_VALUE, 252, 6, Real6)       \
  F(SCHEDULE_RATE, 258, 6, Real6)        \
  F(SCHEDULE_CODE, 264, 1, Byte)
ORV_LAYOUT(NewTaxSchedule, 265, ORV_NEW_TAX_SCHEDULE);

// The new table record (808 bytes): record 0 zero bytes, record 1 the table.
#define ORV_NEW_TAX(F)                            \
  F(SCHEDULE, 0, NewTaxSchedule::kSize, Bytes, 3) \
  F(TABLE_CODE, 795, 1, Byte)                     \
  F(TABLE_FACTOR, 796, 6, Real6)                  \
  F(TABLE_VALUE, 802, 6, Real6)
ORV_LAYOUT(NewTax, 808, ORV_NEW_TAX);

inline constexpr int kTaxRows = 14;
inline constexpr int kNewTaxSchedules = 3;

}  // namespace orv
