#pragma once
// Record layouts of the payroll transactions: the old .PRT record (one pay of one
// employee) and the new .PRT record with its header.
#include "common/layout.h"

namespace orv {

// The old transaction record (464 bytes); records 0 and 1 are headers. The old numbers
// of the earnings, deductions and quantities are kept in the names.
#define ORV_OLD_PRT(F)                   \
  F(STATUS, 0, 2, Int16)                 \
  F(EMPLOYEE_NO, 6, 5, LString)          \
  F(PERIOD_YEAR, 11, 1, Byte)            \
  F(PERIOD_MONTH, 12, 1, Byte)           \
  F(PERIOD_DAY, 13, 1, Byte)             \
  F(QUANTITY_1, 14, 10, Bcd10)           \
  F(QUANTITY_2, 24, 10, Bcd10)           \
  F(QUANTITY_4, 34, 10, Bcd10)           \
  F(QUANTITY_5, 44, 10, Bcd10)           \
  F(QUANTITY_6, 54, 10, Bcd10)           \
  F(EARNING_9, 64, 10, Bcd10)            \
  F(EARNING_9_TAXABLE, 74, 1, Bool8)     \
  F(EARNING_10, 75, 10, Bcd10)           \
  F(EARNING_10_TAXABLE, 85, 1, Bool8)    \
  F(EARNING_1, 86, 10, Bcd10)            \
  F(EARNING_2, 96, 10, Bcd10)            \
  F(EARNING_4, 106, 10, Bcd10)           \
  F(EARNING_5, 116, 10, Bcd10)           \
  F(EARNING_6, 126, 10, Bcd10)           \
  F(EARNING_8, 136, 10, Bcd10)           \
  F(EARNING_7, 146, 10, Bcd10)           \
  F(DEDUCTION_1_TO_5, 156, 10, Bcd10, 5) \
  F(DEDUCTION_8, 206, 10, Bcd10)         \
  F(EMPLOYER_AMOUNT_2, 226, 10, Bcd10)   \
  F(EMPLOYER_AMOUNT_4, 236, 10, Bcd10)   \
  F(SLOT6_TAX, 246, 10, Bcd10)           \
  F(DEDUCTION_12, 256, 10, Bcd10)        \
  F(ACCRUED_1, 266, 10, Bcd10)           \
  F(ACCRUED_2, 276, 10, Bcd10)           \
  F(CATEGORY, 286, 5, LString)           \
  F(OTHER_VALUE, 291, 10, Bcd10)         \
  F(OLD_ACCOUNT, 331, 2, Int16, 18)      \
  F(PAID, 369, 1, Bool8)                 \
  F(PAID_MONTH, 370, 1, Byte)            \
  F(PAID_DAY, 371, 1, Byte)              \
  F(PAID_YEAR, 372, 1, Byte)             \
  F(CHECK_TEXT, 373, 6, LString)         \
  F(PAID_CODE, 379, 1, Byte)             \
  F(RETAIN_FLAG, 382, 1, Bool8)          \
  F(SLOT_WAGES_1, 383, 10, Bcd10)        \
  F(SLOT_WAGES_5, 393, 10, Bcd10)        \
  F(DEDUCTION_8_TAXED, 452, 1, Byte)
ORV_LAYOUT(OldPrt, 464, ORV_OLD_PRT);

// The new transaction record (500 bytes). Repeated fields are indexed from 0:
// EARNING[e] is element e - 1, and so on.
#define ORV_NEW_PRT(F)                 \
  F(STATUS, 0, 4, Int32)               \
  F(TRANS_NO, 4, 4, Int32)             \
  F(EMPLOYEE_NO, 8, 7, LString)        \
  F(CATEGORY, 15, 5, LString)          \
  F(PERIOD_ENDING, 20, 4, Date)        \
  F(QUANTITY, 24, 6, Real6, 6)         \
  F(EARNING, 60, 6, Real6, 11)         \
  F(DEDUCTION, 126, 6, Real6, 14)      \
  F(EMPLOYER_AMOUNT, 210, 6, Real6, 7) \
  F(TRANS_FLAG, 252, 1, Bool8, 6)      \
  F(ACCRUED, 258, 6, Real6, 2)         \
  F(OTHER_VALUE, 270, 6, Real6)        \
  F(GROSS, 276, 6, Real6)              \
  F(TAXABLE_WAGES, 282, 6, Real6)      \
  F(TOTAL_DEDUCTIONS, 288, 6, Real6)   \
  F(NET_PAY, 294, 6, Real6)            \
  F(GL_ACCOUNT, 300, 4, Int32, 26)     \
  F(PAID, 404, 1, Bool8)               \
  F(PAID_DATE, 405, 4, Date)           \
  F(CHECK_TEXT, 409, 8, LString)       \
  F(PAID_CODE, 417, 1, Byte)           \
  F(RETAIN_FLAG, 418, 1, Bool8)        \
  F(SLOT_WAGES, 419, 6, Real6, 8)
ORV_LAYOUT(NewPrt, 500, ORV_NEW_PRT);

// Record 0 of the new .PRT: the number of transactions converted.
#define ORV_NEW_PRT_HEADER(F) F(TRANS_COUNT, 4, 4, Int32)
ORV_LAYOUT(NewPrtHeader, 500, ORV_NEW_PRT_HEADER);

}  // namespace orv
