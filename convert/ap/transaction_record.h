#pragma once
// The new transaction record that the A/P and the A/R transaction files share (200
// bytes): an entry number by batch, the vendor or customer number, the dates, the
// document numbers and three distribution lines, of which the converters fill the
// first and the third.
#include <cstdint>
#include <string_view>

#include "common/layout.h"
#include "common/real6.h"

namespace orv {

// The fields of the new transaction record; PARTY_NO is the vendor number in .APT and
// the customer number in .ART. Record 0 holds BATCH_COUNT and zero bytes otherwise.
#define ORV_NEW_TRANSACTION(F, PARTY_NO) \
  F(STATUS, 0, 4, Int32)                 \
  F(ENTRY_NO, 4, 4, Int32)               \
  F(PARTY_NO, 8, 7, LString)             \
  F(TRANS_TYPE, 15, 1, Char)             \
  F(TRANS_DATE, 16, 4, Date)             \
  F(DATE_2, 20, 4, Date)                 \
  F(RATE, 24, 6, Real6)                  \
  F(DATE_3, 30, 4, Date)                 \
  F(DOC_NO, 34, 11, LString)             \
  F(DOC_NO_2, 45, 11, LString)           \
  F(LINE_1, 56, 47, Bytes)               \
  F(LINE_2, 103, 47, Bytes)              \
  F(LINE_3, 150, 47, Bytes)              \
  F(EXTRA_CODE, 199, 1, Char)
#define ORV_NEW_APT(F) ORV_NEW_TRANSACTION(F, VENDOR_NO)
ORV_LAYOUT(NewApt, 200, ORV_NEW_APT);

// Record 0 of a new transaction file.
#define ORV_NEW_TRANSACTION_HEADER(F) F(BATCH_COUNT, 4, 4, Int32)
ORV_LAYOUT(NewTransactionHeader, 200, ORV_NEW_TRANSACTION_HEADER);

// A distribution line, at the offset of LINE_1, LINE_2 or LINE_3.
#define ORV_TRANSACTION_LINE(F)  \
  F(REF_CODE, 0, 5, LString)     \
  F(DESCRIPTION, 5, 31, LString) \
  F(ACCOUNT_NO, 36, 4, Int32)    \
  F(DR_CR, 40, 1, Char)          \
  F(AMOUNT, 41, 6, Real6)
ORV_LAYOUT(TransactionLine, 47, ORV_TRANSACTION_LINE);

// One side of a distribution line: account, "D" or "C", amount in cents.
struct LineSide {
  std::int32_t account;
  char dr_cr;
  Real6 amount;
};

// Sets the line's account, side and amount.
void SetLineSide(std::uint8_t* line, const LineSide& side);

// The lines of a transaction record: LINE_1 and LINE_3 get the reference code (upper
// case) and the description and one side each; LINE_2 becomes zero bytes.
void SetLines(std::uint8_t* record, std::string_view ref_code, std::string_view description,
              const LineSide& first, const LineSide& third);

// The line of a record (field LINE_1, LINE_2 or LINE_3 of NewApt's shape).
inline std::uint8_t* LineOf(std::uint8_t* record, const Field& line) {
  return record + line.offset;
}
inline const std::uint8_t* LineOf(const std::uint8_t* record, const Field& line) {
  return record + line.offset;
}

}  // namespace orv
