#pragma once
// Record layouts of the employee accounts: the old .EMP record and the new .PRA record
// that the employee table loads and the payroll transactions post into.
#include "common/layout.h"

namespace orv {

// The old employee record (551 bytes); record 0 is a header.
#define ORV_OLD_EMP(F)                      \
  F(STATUS, 0, 2, Int16)                    \
  F(EMPLOYEE_NO, 2, 5, LString)             \
  F(MARK, 7, 1, Byte)                       \
  F(NAME, 8, 31, LString)                   \
  F(ADDRESS_1, 39, 31, LString)             \
  F(ADDRESS_2, 70, 31, LString)             \
  F(CITY, 101, 19, LString)                 \
  F(STATE, 120, 3, LString)                 \
  F(ZIP, 123, 11, LString)                  \
  F(ID_TEXT_1, 134, 13, LString)            \
  F(CODE_1, 147, 1, Byte)                   \
  F(CODE_2, 148, 1, Byte)                   \
  F(CATEGORY, 149, 5, LString)              \
  F(DATE_MONTH, 154, 1, Byte)               \
  F(DATE_DAY, 155, 1, Byte)                 \
  F(DATE_YEAR, 156, 1, Byte)                \
  F(CODE_3, 157, 1, Byte)                   \
  F(CODE_4, 158, 1, Byte)                   \
  F(VALUE, 159, 10, Bcd10, 3)               \
  F(ID_TEXT_2, 189, 13, LString)            \
  F(FLAG_1, 202, 1, Byte)                   \
  F(FLAG_2, 203, 1, Byte)                   \
  F(FLAG_4_TO_9, 204, 1, Byte, 6)           \
  F(AMOUNT, 211, 10, Bcd10, 7)              \
  F(VALUE_5, 281, 10, Bcd10)                \
  F(VALUE_6, 291, 10, Bcd10)                \
  F(BEGINNING_BALANCES, 301, 10, Bcd10, 12) \
  F(BEGINNING_BALANCE, 321, 10, Bcd10)      \
  F(BALANCE, 421, 10, Bcd10, 2)             \
  F(CENTS_VALUE, 471, 10, Bcd10)            \
  F(FLAG_3, 481, 1, Byte)                   \
  F(EMPLOYEE_GL_ACCOUNT, 483, 2, Int16)
ORV_LAYOUT(OldEmp, 551, ORV_OLD_EMP);

// The new employee record (556 bytes); record 0 is zero bytes. Repeated fields are
// indexed from 0: FLAG[k] is element k - 1, TOTAL[n] element n - 1.
#define ORV_NEW_EMP(F)                  \
  F(STATUS, 0, 4, Int32)                \
  F(EMPLOYEE_NO, 4, 7, LString)         \
  F(MARK, 11, 1, Byte)                  \
  F(NAME, 12, 31, LString)              \
  F(ADDRESS_1, 43, 31, LString)         \
  F(ADDRESS_2, 74, 31, LString)         \
  F(CITY, 105, 19, LString)             \
  F(STATE, 124, 4, LString)             \
  F(ZIP, 128, 11, LString)              \
  F(ID_TEXT_1, 139, 13, LString)        \
  F(ID_TEXT_2, 183, 13, LString)        \
  F(CODE_1, 196, 1, Byte)               \
  F(CODE_2, 197, 1, Byte)               \
  F(CATEGORY, 198, 5, LString)          \
  F(EMPLOYEE_DATE, 203, 4, Date)        \
  F(CODE_3, 207, 1, Byte)               \
  F(CODE_4, 208, 1, Byte)               \
  F(VALUE, 209, 6, Real6, 4)            \
  F(FLAG, 233, 1, Byte, 9)              \
  F(AMOUNT, 243, 6, Real6, 7)           \
  F(VALUE_5, 291, 6, Real6)             \
  F(VALUE_6, 297, 6, Real6)             \
  F(CENTS_VALUE, 303, 6, Real6)         \
  F(TAX_STATE, 309, 3, LString)         \
  F(EMPLOYEE_GL_ACCOUNT, 312, 4, Int32) \
  F(TOTAL, 316, 6, Real6, 34)           \
  F(BALANCE, 520, 6, Real6, 2)
ORV_LAYOUT(NewEmp, 556, ORV_NEW_EMP);

// STATUS of a new employee record: in use, or converted without a date (not loaded).
inline constexpr std::int32_t kEmployeeActive = 0;
inline constexpr std::int32_t kEmployeeWithoutDate = 9;

}  // namespace orv
