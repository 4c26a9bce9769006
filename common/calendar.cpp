/*
 * Converts between dates and day numbers by counting in years that start on 1 March, so that plain
 * integer division finds the month. January and February 1600 lie before the first such year and
 * are handled apart in both directions. DayNumberOf and RepairDate both rely on IsValidDate, so
 * they accept the same dates.
 */
#include "common/calendar.h"

namespace orv {

namespace {

constexpr int kFirstYear = 1600;
constexpr int kLastYear = 3999;
constexpr std::int32_t kDaysIn400Years = 146097;
constexpr std::int32_t kDaysIn4Years = 1461;

// Years are compared as unsigned numbers, so a negative year is never taken as a short one.
int FullYear(int y) { return static_cast<unsigned>(y) < 100U ? 1900 + y : y; }

}  // namespace

bool IsLeapYear(int y) { return y % 4 == 0 && y % 4000 != 0 && (y % 100 != 0 || y % 400 == 0); }

int DaysInMonth(int m, int y) {
  switch (m) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return IsLeapYear(FullYear(y)) ? 29 : 28;
    default:
      return 0;
  }
}

bool IsValidDate(int d, int m, int y) {
  const int year = FullYear(y);
  const auto uyear = static_cast<unsigned>(year);
  return d >= 1 && m >= 1 && m <= 12 && uyear >= static_cast<unsigned>(kFirstYear) &&
         uyear <= static_cast<unsigned>(kLastYear) && d <= DaysInMonth(m, year);
}

DayNumber DayNumberOf(int d, int m, int y) {
  if (!IsValidDate(d, m, y)) return kNoDate;
  int year = FullYear(y);
  // These months belong to the March year 1599, which would make years negative below; 1 February
  // gives 31, right after 31 January's 30.
  if (year == kFirstYear && m <= 2) return m == 1 ? d - 1 : d + 30;
  // Months counted from March, so that the leap day ends a year.
  int month = 0;
  if (m > 2) {
    month = m - 3;
  } else {
    month = m + 9;
    year -= 1;
  }
  const std::int32_t years = year - kFirstYear;  // >= 0
  // (153 x month + 2) / 5 is the number of days before the month: 0 for March, 31 for April, 61
  // for May. The 59 puts 1 March 1600 at day 60.
  return d + (years / 100) * kDaysIn400Years / 4 + (years % 100) * kDaysIn4Years / 4 +
         (153 * month + 2) / 5 + 59;
}

Date DateOfDayNumber(DayNumber n) {
  if (n < 0) return Date{0, 0, 0};
  if (n <= 30) return Date{n + 1, 1, kFirstYear};
  if (n <= 59) return Date{n - 30, 2, kFirstYear};
  // Inverse of DayNumberOf: centuries, then years, then months from March.
  std::int64_t t = 4 * (static_cast<std::int64_t>(n) - 59) - 1;
  // For day 60, t is 3 here, and the steps below give century 0, year 0, month 0 and day 1: 1
  // March 1600.
  const std::int64_t centuries = t / kDaysIn400Years;
  t = (t - kDaysIn400Years * centuries) / 4;
  t = 4 * t + 3;
  std::int64_t years = t / kDaysIn4Years;
  t = (t - kDaysIn4Years * years + 4) / 4;
  t = 5 * t - 3;
  std::int64_t month = t / 153;
  const std::int64_t day = (t - 153 * month + 5) / 5;
  years += 100 * centuries + kFirstYear;
  // Months 10 and 11 are January and February, which fall in the next calendar year.
  if (month < 10) {
    month += 3;
  } else {
    month -= 9;
    years += 1;
  }
  return Date{static_cast<int>(day), static_cast<int>(month), static_cast<int>(years)};
}

RepairResult RepairDate(int& day, int& month, int& year) {
  if (day == 0) {
    day = 1;
    month = 1;
    year = 80;
  }
  // Day 30 fits each month but February and 28 fits each February, so a second failure means that
  // the month or year is out of range.
  if (!IsValidDate(day, month, year)) day = month == 2 ? 28 : 30;
  if (!IsValidDate(day, month, year)) return RepairResult{false, kNoDate};
  return RepairResult{true, DayNumberOf(day, month, year)};
}

std::string AbortLine(std::string_view label, int day, int month, int year) {
  std::string line(label);
  line += std::to_string(day);
  line += '-';
  line += std::to_string(month);
  line += '-';
  line += std::to_string(year);
  line += " CONVERSION ABORTED!";
  return line;
}

}  // namespace orv
