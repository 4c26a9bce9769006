/*
 * Fills the distribution lines of a new transaction record in place; the two used lines share one
 * reference code and description and differ in account, side and amount.
 */
#include "convert/ap/transaction_record.h"

#include <algorithm>

#include "common/uppercase.h"

namespace orv {

void SetLineSide(std::uint8_t* line, const LineSide& side) {
  rec::SetInt32(line, TransactionLine::ACCOUNT_NO, side.account);
  rec::SetByte(line, TransactionLine::DR_CR, static_cast<std::uint8_t>(side.dr_cr));
  rec::SetReal6(line, TransactionLine::AMOUNT, side.amount);
}

void SetLines(std::uint8_t* record, std::string_view ref_code, std::string_view description,
              const LineSide& first, const LineSide& third) {
  const std::string ref = UpperCaseText(ref_code);
  for (const Field* f : {&NewApt::LINE_1, &NewApt::LINE_3}) {
    std::uint8_t* line = LineOf(record, *f);
    rec::SetText(line, TransactionLine::REF_CODE, ref);
    rec::SetText(line, TransactionLine::DESCRIPTION, description);
  }
  // The middle line is cleared on every call, so bytes that a reused record buffer still holds
  // there cannot reach the new file.
  std::uint8_t* line_2 = LineOf(record, NewApt::LINE_2);
  std::fill(line_2, line_2 + TransactionLine::kSize, 0);
  SetLineSide(LineOf(record, NewApt::LINE_1), first);
  SetLineSide(LineOf(record, NewApt::LINE_3), third);
}

}  // namespace orv
