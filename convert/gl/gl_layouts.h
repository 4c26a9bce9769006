#pragma once
// Record layouts of the General Ledger files, old and new: the chart of accounts, the
// budget and the G/L transactions.
#include "common/layout.h"

namespace orv {

// Old chart of accounts (.CHR, 45 bytes). Records 0 to 2 are header records; of records 1
// and 2 only ACCOUNT_NAME is used (a title text). Byte 33 is not read.
#define ORV_OLD_CHR(F)            \
  F(ACCOUNT_NO, 0, 2, Int16)      \
  F(ACCOUNT_NAME, 2, 31, LString) \
  F(ACCOUNT_TYPE, 34, 1, Char)    \
  F(BALANCE, 35, 10, Bcd10)
ORV_LAYOUT(OldChr, 45, ORV_OLD_CHR);
inline constexpr int kOldChrHeaders = 3;

// New account record (.GLA, 134 bytes), records 1 and following. Bytes 46 to 51 and 124
// to 133 are not set by the conversion.
#define ORV_NEW_GLA(F)            \
  F(STATUS, 0, 4, Int32)          \
  F(ACCOUNT_NO, 4, 4, Int32)      \
  F(ACCOUNT_NAME, 8, 31, LString) \
  F(ACCOUNT_TYPE, 39, 1, Char)    \
  F(BALANCE, 40, 6, Real6)        \
  F(BUDGET, 52, 6, Real6, 12)
ORV_LAYOUT(NewGla, 134, ORV_NEW_GLA);

// New account file's header record (.GLA record 0); bytes 62 to 133 are zero.
#define ORV_GLA_HEADER(F)    \
  F(TITLE_1, 0, 31, LString) \
  F(TITLE_2, 31, 31, LString)
ORV_LAYOUT(GlaHeader, 134, ORV_GLA_HEADER);

// Old budget record (.BUD, 136 bytes); record 0 is a header record. Bytes 2 to 11 and 132
// to 135 are not read.
#define ORV_OLD_BUD(F)       \
  F(ACCOUNT_NO, 0, 2, Int16) \
  F(BUDGET, 12, 10, Bcd10, 12)
ORV_LAYOUT(OldBud, 136, ORV_OLD_BUD);

// Old G/L transaction (.GLT, read as .OLD, 86 bytes). Records 0 and 1 are header records.
// Bytes 8 and 9 are not read.
#define ORV_OLD_GLT(F)            \
  F(DELETED, 0, 2, Int16)         \
  F(YEAR, 2, 2, Int16)            \
  F(MONTH, 4, 2, Int16)           \
  F(DAY, 6, 2, Int16)             \
  F(BATCH_MARK, 10, 1, Char)      \
  F(SOURCE, 11, 1, Char)          \
  F(DESCRIPTION, 12, 31, LString) \
  F(REF_CODE, 43, 5, LString)     \
  F(DR_TEXT, 48, 6, LString)      \
  F(DR_ACCOUNT, 54, 2, Int16)     \
  F(DR_AMOUNT, 56, 10, Bcd10)     \
  F(DR_MARK, 66, 1, Byte)         \
  F(CR_TEXT, 67, 6, LString)      \
  F(CR_ACCOUNT, 73, 2, Int16)     \
  F(CR_AMOUNT, 75, 10, Bcd10)     \
  F(CR_MARK, 85, 1, Byte)
ORV_LAYOUT(OldGlt, 86, ORV_OLD_GLT);
inline constexpr int kOldGltHeaders = 2;

// New G/L transaction (.GLT, 69 bytes), records 1 and following: one account line.
#define ORV_NEW_GLT(F)            \
  F(STATUS, 0, 4, Int32)          \
  F(ENTRY_NO, 4, 4, Int32)        \
  F(SOURCE, 8, 1, Char)           \
  F(TRANS_DATE, 9, 4, Date)       \
  F(DESCRIPTION, 13, 31, LString) \
  F(REF_CODE, 44, 5, LString)     \
  F(LINE_TEXT, 49, 8, LString)    \
  F(ACCOUNT_NO, 57, 4, Int32)     \
  F(DR_CR, 61, 1, Char)           \
  F(AMOUNT, 62, 6, Real6)         \
  F(LINE_MARK, 68, 1, Char)
ORV_LAYOUT(NewGlt, 69, ORV_NEW_GLT);

// New G/L transaction file's header record (.GLT record 0): zero bytes but the number of
// batches.
#define ORV_GLT_HEADER(F) F(BATCH_COUNT, 4, 4, Int32)
ORV_LAYOUT(GltHeader, 69, ORV_GLT_HEADER);

// STATUS of a transaction whose old date was missing and became 1 January 1980.
inline constexpr std::int32_t kStatusRepairedDate = 9;

}  // namespace orv
