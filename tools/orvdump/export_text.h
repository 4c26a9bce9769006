#pragma once
// The texts of an export: account names that every ledger syntax can hold, the quoting
// and mapping of the books' own texts for each syntax, money, dates.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/calendar.h"

namespace orv::dump {

// The top-level group of an account from its type letter in the chart:
//   A Assets, L Liabilities, C Equity, I Income, E Expenses;
//   1 Equity:Subtotal-Lines and 2 Equity:Total-Lines (the lines of the chart numbered
//   ...9 and ...99, which the conversion gives these types);
//   any other letter Equity:Type-X (X the letter, or Code-NN, its code in hexadecimal).
std::string GroupOfType(std::uint8_t type_letter);

// Where an account that the transactions use but the chart does not hold goes, and
// where the difference of a batch that does not balance is posted.
inline constexpr char kNotInChartGroup[] = "Equity:Not-In-Chart";
inline constexpr char kDifferencesAccount[] = "Equity:Conversion-Differences";

// The last part of an account's name: its number, then a "-" and the words of its name
// (the name's letters and digits, each run of other characters one "-"), so that the
// same name is valid in hledger, ledger and beancount:
//   1000 "CASH IN BANK" -> "1000-CASH-IN-BANK", 4100 "R&D: LABS" -> "4100-R-D-LABS".
// A negative number is written with an N in front ("N9"). `name` is in the PC
// character set; its accented and Greek letters are kept, as UTF-8.
std::string AccountLeaf(std::int32_t number, std::string_view name_cp437);

// hledger and ledger: a text in the PC character set as UTF-8, with each character of
// `stops` (ASCII characters that would end the field there) written as its fullwidth
// form (U+FF01 to U+FF5E, the character's code + 0xFEE0), and blanks at either end left
// out (the reader would drop them).
std::string LedgerText(std::string_view cp437, std::string_view stops);
// The same, for a description: ';' mapped everywhere, and a leading '*', '!' or '('
// (which would read as a status or a code).
std::string LedgerDescription(std::string_view cp437);

// The same, appended to `out`.
void AppendLedgerText(std::string& out, std::string_view cp437, std::string_view stops);
void AppendLedgerDescription(std::string& out, std::string_view cp437);

// beancount: a string literal with its quotes, \" and \\ escaped.
std::string BeanString(std::string_view utf8);
// The same of a text in the PC character set, as UTF-8, appended to `out`.
void AppendBeanString(std::string& out, std::string_view cp437);

// Cents as a decimal with two places: "-1234.56", "0.00".
std::string CentsText(__int128 cents);
void AppendCents(std::string& out, __int128 cents);
// A day number as YYYY-MM-DD; "" for no date.
std::string IsoDate(DayNumber day);

}  // namespace orv::dump
