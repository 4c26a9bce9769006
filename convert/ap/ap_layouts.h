#pragma once
// Record layouts of the Accounts Payable files, old and new.
#include "common/layout.h"

namespace orv {

// The old vendor record (.APV, 188 bytes); record 0 is a header.
#define ORV_OLD_APV(F)          \
  F(DELETED, 0, 2, Int16)       \
  F(CODE_1, 2, 1, Byte)         \
  F(CODE_2, 4, 1, Byte)         \
  F(RATE, 6, 2, Int16)          \
  F(NAME, 12, 31, LString)      \
  F(SORT_NAME, 43, 31, LString) \
  F(ADDRESS, 74, 31, LString)   \
  F(CITY, 105, 19, LString)     \
  F(STATE, 124, 3, LString)     \
  F(ZIP, 127, 11, LString)      \
  F(PHONE, 138, 13, LString)    \
  F(VENDOR_NO, 186, 2, Int16)
ORV_LAYOUT(OldApv, 188, ORV_OLD_APV);

// The new vendor account record (.APA, 225 bytes); record 0 is zero bytes.
#define ORV_NEW_APA(F)              \
  F(STATUS, 0, 4, Int32)            \
  F(VENDOR_NO, 4, 7, LString)       \
  F(NAME, 11, 31, LString)          \
  F(SORT_NAME, 42, 31, LString)     \
  F(ADDRESS, 73, 31, LString)       \
  F(CITY, 104, 19, LString)         \
  F(STATE, 123, 4, LString)         \
  F(ZIP, 127, 11, LString)          \
  F(EXTRA_TEXT_1, 138, 21, LString) \
  F(PHONE, 159, 13, LString)        \
  F(CODE_1, 172, 1, Byte)           \
  F(CODE_2, 173, 1, Byte)           \
  F(RATE, 174, 6, Real6)            \
  F(VALUE_1, 180, 6, Real6)         \
  F(NUMBER_1, 186, 4, Int32)        \
  F(EXTRA_TEXT_2, 190, 31, LString) \
  F(FLAG_1, 221, 1, Byte)           \
  F(FLAG_2, 222, 1, Byte)
ORV_LAYOUT(NewApa, 225, ORV_NEW_APA);

// The old A/P configuration record (.APC, 64 bytes); record 0 is a header. The old
// file keeps the position of item 6 before that of item 5.
#define ORV_OLD_APC(F)              \
  F(GL_ACCOUNT_1, 0, 2, Int16)      \
  F(GL_ACCOUNT_2, 2, 2, Int16)      \
  F(POS_1_ROW, 16, 1, Byte)         \
  F(POS_1_COL, 18, 1, Byte)         \
  F(POS_2_ROW, 20, 1, Byte)         \
  F(POS_2_COL, 22, 1, Byte)         \
  F(POS_3_ROW, 24, 1, Byte)         \
  F(POS_3_COL, 26, 1, Byte)         \
  F(POS_6_ROW, 28, 1, Byte)         \
  F(POS_6_COL, 30, 1, Byte)         \
  F(POS_5_ROW, 32, 1, Byte)         \
  F(POS_5_COL, 34, 1, Byte)         \
  F(POS_7_ROW, 36, 1, Byte)         \
  F(POS_7_COL, 38, 1, Byte)         \
  F(DETAIL1_FIRST_ROW, 40, 1, Byte) \
  F(BLOCK_FLAG, 44, 1, Char)
ORV_LAYOUT(OldApc, 64, ORV_OLD_APC);

// The number of items of the check layout and of its print order.
inline constexpr int kCheckItems = 297;

// The new A/P configuration record (.APF, 1279 bytes); record 0 is zero bytes. Each
// POS_n is a row and a column (elements 0 and 1); ITEM_POS element n - 1 is the row
// and column of item n; PRINT_ORDER element n - 1 is the item printed n-th.
#define ORV_NEW_APF(F)                   \
  F(CONFIG_CODE, 0, 1, Byte)             \
  F(AP_NUMBER_1, 1, 4, Int32)            \
  F(GL_ACCOUNT_1, 5, 4, Int32)           \
  F(GL_ACCOUNT_2, 9, 4, Int32)           \
  F(AP_NUMBER_2, 13, 4, Int32)           \
  F(DETAIL1_FIRST_ROW, 17, 1, Byte)      \
  F(DETAIL2_FIRST_ROW, 18, 1, Byte)      \
  F(DETAIL_LINES, 19, 1, Byte)           \
  F(POS_1, 20, 1, Byte, 2)               \
  F(POS_2, 22, 1, Byte, 2)               \
  F(POS_3, 24, 1, Byte, 2)               \
  F(POS_4, 26, 1, Byte, 2)               \
  F(POS_5, 28, 1, Byte, 2)               \
  F(POS_6, 30, 1, Byte, 2)               \
  F(POS_7, 32, 1, Byte, 2)               \
  F(DETAIL_COLUMNS, 34, 1, Byte, 8)      \
  F(ITEM_POS, 71, 2, Bytes, kCheckItems) \
  F(PRINT_ORDER, 665, 2, Int16, kCheckItems)
ORV_LAYOUT(NewApf, 1279, ORV_NEW_APF);

// The old A/P transaction record (.APT, 187 bytes); records 0 and 1 are headers. The
// date texts hold the month in characters 1-2, the day in 4-5, the year in 7-8.
#define ORV_OLD_APT(F)            \
  F(DELETED, 0, 2, Int16)         \
  F(DR_ACCOUNT, 4, 2, Int16)      \
  F(CR_ACCOUNT, 6, 2, Int16)      \
  F(VENDOR_NO, 8, 2, Int16)       \
  F(RATE, 10, 2, Int16)           \
  F(BATCH_MARK, 16, 1, Char)      \
  F(TRANS_TYPE, 17, 1, Char)      \
  F(EXTRA_CODE, 21, 1, Char)      \
  F(DOC_NO, 24, 9, LString)       \
  F(DOC_NO_2, 33, 9, LString)     \
  F(DATE_TEXT_1, 42, 9, LString)  \
  F(DATE_TEXT_2, 51, 9, LString)  \
  F(DATE_TEXT_3, 60, 9, LString)  \
  F(DESCRIPTION, 69, 31, LString) \
  F(DR_AMOUNT, 100, 10, Bcd10)    \
  F(CR_AMOUNT, 110, 10, Bcd10)    \
  F(DEDUCTION, 130, 10, Bcd10)    \
  F(CHECK_NO, 160, 10, Bcd10)     \
  F(REF_CODE, 182, 5, LString)
ORV_LAYOUT(OldApt, 187, ORV_OLD_APT);

}  // namespace orv
