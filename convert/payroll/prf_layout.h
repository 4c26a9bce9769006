#pragma once
// Record layouts of the payroll configuration: the old .PRF record with its five tax
// groups, the old check-number record of .PRK, and the new .PRF record with its eight
// tax slots and the check-printing layout.
#include "common/layout.h"

namespace orv {

// One tax group of the old configuration record (24 bytes; five of them in a row).
#define ORV_OLD_PRF_TAX_GROUP(F) \
  F(RATE, 0, 10, Bcd10)          \
  F(WAGE_LIMIT, 10, 10, Bcd10)   \
  F(ACCOUNT_A, 20, 2, Int16)     \
  F(ACCOUNT_B, 22, 2, Int16)
ORV_LAYOUT(OldPrfTaxGroup, 24, ORV_OLD_PRF_TAX_GROUP);

// The old payroll configuration record (355 bytes); record 0 is a header.
#define ORV_OLD_PRF(F)                               \
  F(ID_NUMBER_1, 0, 13, LString)                     \
  F(ID_NUMBER_2, 13, 13, LString)                    \
  F(NAME, 26, 31, LString)                           \
  F(ADDRESS_1, 57, 31, LString)                      \
  F(ADDRESS_2, 88, 31, LString)                      \
  F(CITY, 119, 19, LString)                          \
  F(STATE, 138, 3, LString)                          \
  F(ZIP, 141, 11, LString)                           \
  F(CONFIG_NUMBER, 152, 2, Int16)                    \
  F(CONFIG_AMOUNT, 154, 10, Bcd10, 4)                \
  F(TAX_GROUP, 194, OldPrfTaxGroup::kSize, Bytes, 5) \
  F(GL_ACCOUNT_1, 314, 2, Int16)                     \
  F(GL_ACCOUNT_2, 316, 2, Int16)                     \
  F(GL_ACCOUNT_3, 318, 2, Int16)                     \
  F(DEFAULT_GL_ACCOUNT, 320, 2, Int16)               \
  F(PRINT_FIELD_1, 322, 1, Bool8)                    \
  F(PRINT_ADDRESS, 323, 1, Bool8)                    \
  F(PAYEE_ROW, 324, 2, Int16)                        \
  F(PAYEE_COLUMN, 326, 2, Int16)                     \
  F(GL_ACCOUNT_4, 329, 2, Int16)                     \
  F(SLOT6_EMPLOYER, 331, 1, Bool8)
ORV_LAYOUT(OldPrf, 355, ORV_OLD_PRF);

// The old check-number record (24 bytes); record 1 of .PRK is the one used.
#define ORV_OLD_PRK(F)          \
  F(CHECK_ACCOUNT, 0, 2, Int16) \
  F(CHECK_NO, 2, 10, Bcd10)
ORV_LAYOUT(OldPrk, 24, ORV_OLD_PRK);

// A tax slot of the new record without a method code (slots 1 to 4, 12 bytes).
#define ORV_PRF_SLOT(F) \
  F(RATE, 0, 6, Real6)  \
  F(WAGE_LIMIT, 6, 6, Real6)
ORV_LAYOUT(PrfSlot, 12, ORV_PRF_SLOT);

// A tax slot of the new record with a method code (slots 5 to 8, 13 bytes).
#define ORV_PRF_METHOD_SLOT(F) \
  F(RATE, 0, 6, Real6)         \
  F(WAGE_LIMIT, 6, 6, Real6)   \
  F(METHOD, 12, 1, Char)
ORV_LAYOUT(PrfMethodSlot, 13, ORV_PRF_METHOD_SLOT);

// A position on the check: row and column.
#define ORV_CHECK_POSITION(F) \
  F(ROW, 0, 1, Byte)          \
  F(COLUMN, 1, 1, Byte)
ORV_LAYOUT(CheckPosition, 2, ORV_CHECK_POSITION);

// The new payroll configuration record (600 bytes); record 0 is zero bytes.
#define ORV_NEW_PRF(F)                                \
  F(ID_NUMBER_1, 0, 13, LString)                      \
  F(ID_NUMBER_2, 13, 13, LString)                     \
  F(NAME, 26, 31, LString)                            \
  F(ADDRESS_1, 57, 31, LString)                       \
  F(ADDRESS_2, 88, 31, LString)                       \
  F(CITY, 119, 19, LString)                           \
  F(STATE, 138, 4, LString)                           \
  F(ZIP, 142, 11, LString)                            \
  F(CONFIG_NUMBER, 153, 2, Int16)                     \
  F(CONFIG_AMOUNT, 155, 6, Real6, 4)                  \
  F(LABEL, 185, 6, LString, 8)                        \
  F(GL_ACCOUNT, 233, 4, Int32, 25)                    \
  F(TAXABLE_ADD_FLAG, 333, 1, Bool8)                  \
  F(TAXABLE_SUBTRACT_FLAG, 334, 1, Bool8)             \
  F(SLOT_1_TO_4, 335, PrfSlot::kSize, Bytes, 4)       \
  F(SLOT_5_TO_8, 383, PrfMethodSlot::kSize, Bytes, 4) \
  F(CHECK_PARAMETER, 435, 1, Byte)                    \
  F(LAST_CHECK_NO, 436, 4, Int32)                     \
  F(LAYOUT, 440, CheckPosition::kSize, Bytes, 9)      \
  F(PRINT, 487, CheckPosition::kSize, Bytes, 13)      \
  F(PRINT_ORDER, 513, 2, Int16, 13)
ORV_LAYOUT(NewPrf, 600, ORV_NEW_PRF);

inline constexpr int kTaxSlots = 8;
inline constexpr int kLayoutSettings = 9;
inline constexpr int kCheckFields = 13;

// The bytes of tax slot k (1 to 8) of a new configuration record, and the field of the
// slot's rate and wage limit (the same offsets in both slot kinds).
inline std::uint8_t* TaxSlot(std::uint8_t* prf, int k) {
  return k <= 4 ? rec::Bytes(prf, NewPrf::SLOT_1_TO_4, k - 1)
                : rec::Bytes(prf, NewPrf::SLOT_5_TO_8, k - 5);
}
inline const std::uint8_t* TaxSlot(const std::uint8_t* prf, int k) {
  return k <= 4 ? rec::Bytes(prf, NewPrf::SLOT_1_TO_4, k - 1)
                : rec::Bytes(prf, NewPrf::SLOT_5_TO_8, k - 5);
}
inline Real6 SlotRate(const std::uint8_t* prf, int k) {
  return rec::GetReal6(TaxSlot(prf, k), PrfSlot::RATE);
}
inline Real6 SlotWageLimit(const std::uint8_t* prf, int k) {
  return rec::GetReal6(TaxSlot(prf, k), PrfSlot::WAGE_LIMIT);
}
// The method code of slot k (5 to 8): 'C', or 'E' when the employer pays the tax.
inline char SlotMethod(const std::uint8_t* prf, int k) {
  return static_cast<char>(rec::GetByte(TaxSlot(prf, k), PrfMethodSlot::METHOD));
}

}  // namespace orv
