#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/calendar.h"
#include "convert/run.h"

namespace orv {

// A date text of the old A/P transactions (month in characters 1-2, day in 4-5, year
// in 7-8, "03/15/88") as a DayNumber. An impossible day of the month becomes the 28th
// in February and the 30th otherwise. A text that still gives no date (an empty or
// blank text always is one) gives `fallback`, and *no_date is set when given.
DayNumber DateTextToDayNumber(std::string_view text, DayNumber fallback, bool* no_date = nullptr);

// Whether a date text is empty or holds only blanks (or other characters of code 32
// or less): the normal form of a date the old record does not have.
bool IsBlankDateText(std::string_view text);

// The line that tells the user about a date text that is no date: which old record
// (counting from 1) it was in and which date the conversion took instead:
//   Invalid transaction date "13/45/88" in OLDREC#7, taken as 03/15/1988
std::string InvalidDateTextNote(std::string_view text, std::int32_t old_record, DayNumber taken);

// "CONVERT A/P TRANSACTION:" — the set's .APT (187-byte records, moved to .OLD) into the
// new .APT (200 bytes): one new record per old record, numbered by batch, and one
// payment record in a batch of its own after each paid batch; record 0 gets the number
// of batches.
Outcome ConvertApTransactions(Run& run);

}  // namespace orv
