#pragma once
// Record layouts of the Accounts Receivable files, old and new.
#include "common/layout.h"
#include "convert/ap/transaction_record.h"

namespace orv {

// The old A/R configuration record (.ARF, 391 bytes); record 0 is a header. AR_NOTE_2
// is read as a text of at most 50 characters.
#define ORV_OLD_ARF(F)           \
  F(AR_TEXT_1, 0, 31, LString)   \
  F(AR_TEXT_2, 31, 31, LString)  \
  F(AR_TEXT_3, 62, 31, LString)  \
  F(AR_TEXT_4, 93, 31, LString)  \
  F(GL_ACCOUNT_1, 124, 2, Int16) \
  F(GL_ACCOUNT_2, 126, 2, Int16) \
  F(AR_NOTE_1, 128, 49, LString) \
  F(AR_NOTE_2, 177, 51, LString) \
  F(AR_CODE, 386, 1, Byte)
ORV_LAYOUT(OldArf, 391, ORV_OLD_ARF);

// The new A/R configuration record (.ARF, 400 bytes); record 0 is zero bytes.
#define ORV_NEW_ARF(F)           \
  F(AR_TEXT_1, 0, 31, LString)   \
  F(AR_TEXT_2, 31, 31, LString)  \
  F(AR_TEXT_3, 62, 31, LString)  \
  F(AR_TEXT_4, 93, 31, LString)  \
  F(GL_ACCOUNT_1, 124, 4, Int32) \
  F(GL_ACCOUNT_2, 128, 4, Int32) \
  F(AR_NOTE_1, 136, 51, LString) \
  F(AR_NOTE_2, 187, 51, LString) \
  F(AR_CODE, 340, 1, Byte)       \
  F(AR_SETTING_1, 341, 1, Byte)  \
  F(AR_SETTING_2, 342, 1, Byte)  \
  F(AR_SETTING_3, 343, 1, Byte)  \
  F(AR_SETTING_4, 344, 1, Byte)  \
  F(AR_SETTING_5, 345, 1, Byte)  \
  F(AR_SETTING_6, 346, 1, Byte)  \
  F(AR_SETTING_7, 347, 1, Byte)  \
  F(AR_SETTING_8, 359, 1, Byte)  \
  F(AR_SETTING_9, 360, 1, Byte)
ORV_LAYOUT(NewArf, 400, ORV_NEW_ARF);

// The old customer record (.CUS, 191 bytes); record 0 is a header.
#define ORV_OLD_CUS(F)         \
  F(DELETED, 0, 2, Int16)      \
  F(SORT_NAME, 2, 31, LString) \
  F(NAME, 33, 31, LString)     \
  F(ADDRESS, 64, 31, LString)  \
  F(CITY, 95, 19, LString)     \
  F(STATE, 114, 3, LString)    \
  F(ZIP, 117, 11, LString)     \
  F(PHONE, 128, 13, LString)   \
  F(CODE_1, 153, 1, Byte)      \
  F(VALUE_2, 155, 10, Bcd10)   \
  F(VALUE_3, 165, 10, Bcd10)   \
  F(VALUE_4, 175, 10, Bcd10)   \
  F(CUSTOMER_NO, 185, 2, Int16)
ORV_LAYOUT(OldCus, 191, ORV_OLD_CUS);

// The new customer account record (.ARA, 350 bytes); record 0 is zero bytes. Up to
// EXTRA_TEXT_1 it has the layout of the new vendor record.
#define ORV_NEW_ARA(F)               \
  F(STATUS, 0, 4, Int32)             \
  F(CUSTOMER_NO, 4, 7, LString)      \
  F(NAME, 11, 31, LString)           \
  F(SORT_NAME, 42, 31, LString)      \
  F(ADDRESS, 73, 31, LString)        \
  F(CITY, 104, 19, LString)          \
  F(STATE, 123, 4, LString)          \
  F(ZIP, 127, 11, LString)           \
  F(EXTRA_TEXT_1, 138, 21, LString)  \
  F(ALT_NAME, 159, 31, LString)      \
  F(ALT_ADDRESS, 190, 31, LString)   \
  F(ALT_CITY_LINE, 221, 31, LString) \
  F(PHONE, 252, 13, LString)         \
  F(CODE_1, 265, 1, Byte)            \
  F(CODE_2, 266, 1, Byte)            \
  F(RATE, 267, 6, Real6)             \
  F(VALUE_1, 273, 6, Real6)          \
  F(NUMBER_1, 279, 4, Int32)         \
  F(EXTRA_TEXT_2, 283, 31, LString)  \
  F(VALUE_2, 314, 6, Real6)          \
  F(VALUE_3, 320, 6, Real6)          \
  F(VALUE_4, 326, 6, Real6)          \
  F(FLAG_1, 332, 1, Byte)            \
  F(FLAG_2, 333, 1, Byte)
ORV_LAYOUT(NewAra, 350, ORV_NEW_ARA);

// The old A/R transaction record (.ART, 108 bytes); records 0 and 1 are headers. Each
// date is a year (two digits), a month and a day; a day of 0 means no date.
#define ORV_OLD_ART(F)            \
  F(DELETED, 0, 2, Int16)         \
  F(YEAR, 2, 2, Int16)            \
  F(MONTH, 4, 2, Int16)           \
  F(DAY, 6, 2, Int16)             \
  F(BATCH_MARK, 10, 1, Char)      \
  F(CUSTOMER_NO, 12, 2, Int16)    \
  F(DESCRIPTION, 14, 31, LString) \
  F(REF_CODE, 45, 5, LString)     \
  F(DOC_NO, 50, 9, LString)       \
  F(DR_ACCOUNT, 59, 2, Int16)     \
  F(DR_AMOUNT, 61, 10, Bcd10)     \
  F(CR_ACCOUNT, 71, 2, Int16)     \
  F(CR_AMOUNT, 73, 10, Bcd10)     \
  F(TRANS_TYPE, 83, 1, Char)      \
  F(DOC_NO_2, 84, 9, LString)     \
  F(YEAR_2, 93, 2, Int16)         \
  F(MONTH_2, 95, 2, Int16)        \
  F(DAY_2, 97, 2, Int16)          \
  F(YEAR_3, 99, 2, Int16)         \
  F(MONTH_3, 101, 2, Int16)       \
  F(DAY_3, 103, 2, Int16)         \
  F(EXTRA_CODE, 105, 1, Char)
ORV_LAYOUT(OldArt, 108, ORV_OLD_ART);

// The new A/R transaction record (.ART, 200 bytes): the shape of the new A/P one.
#define ORV_NEW_ART(F) ORV_NEW_TRANSACTION(F, CUSTOMER_NO)
ORV_LAYOUT(NewArt, 200, ORV_NEW_ART);
static_assert(NewArt::CUSTOMER_NO.offset == NewApt::VENDOR_NO.offset &&
              NewArt::LINE_1.offset == NewApt::LINE_1.offset &&
              NewArt::LINE_3.offset == NewApt::LINE_3.offset);

}  // namespace orv
