#pragma once
// The calendar behind DayNumber, and the repair of the dates of old records.
//
// DayNumber counts days since 1 January 1600 (day 0) in the Gregorian calendar; -1 means no date
// or an invalid date. Valid years are 1600 to 3999; a year below 100 is taken as 1900 + year in
// DaysInMonth, IsValidDate and DayNumberOf.
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

using DayNumber = std::int32_t;
inline constexpr DayNumber kNoDate = -1;

// Divisible by 4, not by 4000, and either not by 100 or by 400. The year is taken as it is.
bool IsLeapYear(int y);
// 31, 30, 28 or 29 days; 0 for a month outside 1 to 12.
int DaysInMonth(int m, int y);
// d >= 1, m from 1 to 12, y from 1600 to 3999 and d within the month. A negative year is invalid.
bool IsValidDate(int d, int m, int y);
DayNumber DayNumberOf(int d, int m, int y);

struct Date {
  int day;
  int month;
  int year;
};
// The date of a day number; a negative number (no date) gives day, month and year 0.
Date DateOfDayNumber(DayNumber n);

// The date repair for old records, without its ending of the program:
//   1. day 0 counts as missing and becomes 1 January 1980 (day 1, month 1, year 80);
//   2. an invalid date gets day 28 in February, day 30 otherwise;
//   3. if the date is still invalid, ok is false (day_number -1) and day, month and year keep the
//      values after step 2, for AbortLine; the caller ends the conversion;
//   4. otherwise day_number is DayNumberOf the date.
// A caller that marks records with a missing date tests day == 0 before the call.
struct RepairResult {
  bool ok;
  DayNumber day_number;
};
RepairResult RepairDate(int& day, int& month, int& year);

// The line written when a date cannot be repaired, without line breaks:
// label + day "-" month "-" year + " CONVERSION ABORTED!" ("Invalid transaction date:30-13-87
// CONVERSION ABORTED!").
std::string AbortLine(std::string_view label, int day, int month, int year);

}  // namespace orv
