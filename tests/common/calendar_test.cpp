// The calendar behind DayNumber and the repair of old dates.
#include "common/calendar.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "number_vectors.h"

namespace orv {
namespace {

// Each row's input holds day, month and year as text, and its result the expected day number. The
// minimum row count keeps an empty or cut-short vector list from passing without any real check.
TEST(DayNumberOf, MatchesVectors) {
  const auto rows = testing::VectorRows("DayNumberOf");
  ASSERT_GT(rows.size(), 50U);
  for (const auto& row : rows) {
    std::istringstream in(row.input);
    int d = 0;
    int m = 0;
    int y = 0;
    in >> d >> m >> y;
    EXPECT_EQ(DayNumberOf(d, m, y), std::stoi(row.result))
        << "line " << row.line << ": " << row.input;
  }
}

TEST(Calendar, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(1600));
  EXPECT_TRUE(IsLeapYear(1988));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(1987));
  // 4000 divides by 400 but is still expected not to be a leap year; it lies just past 3999, the
  // last valid year.
  EXPECT_FALSE(IsLeapYear(4000));
  EXPECT_EQ(DaysInMonth(2, 1900), 28);
  EXPECT_EQ(DaysInMonth(2, 2000), 29);
  EXPECT_EQ(DaysInMonth(2, 88), 29);  // 1988
  EXPECT_EQ(DaysInMonth(2, 0), 28);   // 1900
  EXPECT_EQ(DaysInMonth(4, 1987), 30);
  EXPECT_EQ(DaysInMonth(12, 1987), 31);
  // A month outside 1 to 12 has length 0.
  EXPECT_EQ(DaysInMonth(0, 1987), 0);
  EXPECT_EQ(DaysInMonth(13, 1987), 0);
}

TEST(Calendar, ValidDates) {
  struct Case {
    int d, m, y;
    bool valid;
  } cases[] = {
      {29, 2, 88, true},     {29, 2, 87, false},  {1, 1, 1600, true},   {31, 12, 3999, true},
      {31, 12, 1599, false}, {1, 1, 4000, false}, {1, 1, -1, false},    {1, 1, -1900, false},
      {1, 1, 99, true},      {0, 1, 1990, false}, {-1, 1, 1990, false}, {1, 0, 1990, false},
      {31, 4, 1987, false},  {30, 4, 1987, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidDate(c.d, c.m, c.y), c.valid) << c.d << "-" << c.m << "-" << c.y;
    // Both functions must agree on what is invalid, so a refused date also has no day number.
    if (!c.valid) {
      EXPECT_EQ(DayNumberOf(c.d, c.m, c.y), kNoDate);
    }
  }
}

// Day 0 is 1 January 1600. The 2400 years to the end of 3999 are six cycles of 146097 days, 876582
// in all, so the last number is 876581. ASSERT stops at the first mismatch instead of reporting
// every later day as well.
TEST(DateOfDayNumber, InvertsDayNumberOfOverTheWholeRange) {
  for (DayNumber n = 0; n <= 876581; ++n) {
    const Date date = DateOfDayNumber(n);
    ASSERT_TRUE(IsValidDate(date.day, date.month, date.year)) << n;
    ASSERT_EQ(DayNumberOf(date.day, date.month, date.year), n) << n;
  }
  // 1600 is a leap year, so day 59 is 29 February (31 + 29 - 1) and day 60 is 1 March. Numbers
  // that stand for no date give zero in all three fields.
  struct Case {
    DayNumber n;
    int d, m, y;
  } cases[] = {{kNoDate, 0, 0, 0}, {-7, 0, 0, 0},    {30, 31, 1, 1600},    {31, 1, 2, 1600},
               {59, 29, 2, 1600},  {60, 1, 3, 1600}, {138792, 1, 1, 1980}, {876581, 31, 12, 3999}};
  for (const Case& c : cases) {
    const Date date = DateOfDayNumber(c.n);
    EXPECT_EQ(date.day, c.d) << c.n;
    EXPECT_EQ(date.month, c.m) << c.n;
    EXPECT_EQ(date.year, c.y) << c.n;
  }
}

// A day of 0 counts as missing and gives 1 January 1980 whatever the month and year are. A refused
// date comes back with day 30, its month and year unchanged.
TEST(RepairDate, RepairsOrRefuses) {
  struct Case {
    int d, m, y;     // as read
    int rd, rm, ry;  // after the repair
    bool ok;
    DayNumber expected;
  } cases[] = {
      {31, 4, 1987, 30, 4, 1987, true, DayNumberOf(30, 4, 1987)},
      {29, 2, 1987, 28, 2, 1987, true, DayNumberOf(28, 2, 1987)},
      {29, 2, 1988, 29, 2, 1988, true, DayNumberOf(29, 2, 1988)},
      {31, 2, 87, 28, 2, 87, true, DayNumberOf(28, 2, 1987)},
      {15, 6, 87, 15, 6, 87, true, 141514},
      {0, 7, 1990, 1, 1, 80, true, 138792},  // missing: 1 January 1980
      {0, 13, -5, 1, 1, 80, true, 138792},
      {5, 13, 87, 30, 13, 87, false, kNoDate},
      {40, 6, 1599, 30, 6, 1599, false, kNoDate},
      {3, 3, -1, 30, 3, -1, false, kNoDate},
  };
  // RepairDate changes its arguments in place, so it gets copies and the table keeps the values as
  // read for the failure messages.
  for (const Case& c : cases) {
    int d = c.d;
    int m = c.m;
    int y = c.y;
    const RepairResult r = RepairDate(d, m, y);
    EXPECT_EQ(r.ok, c.ok) << c.d << "-" << c.m << "-" << c.y;
    EXPECT_EQ(r.day_number, c.expected) << c.d << "-" << c.m << "-" << c.y;
    EXPECT_EQ(d, c.rd);
    EXPECT_EQ(m, c.rm);
    EXPECT_EQ(y, c.ry);
  }
}

// The line shows day 30 from the repair, not the 5 that was read. Years are printed as given, 87
// with two digits and 1599 with four.
TEST(RepairDate, AbortLineShowsTheRepairedValues) {
  int d = 5;
  int m = 13;
  int y = 87;
  ASSERT_FALSE(RepairDate(d, m, y).ok);
  EXPECT_EQ(AbortLine("Invalid transaction date:", d, m, y),
            "Invalid transaction date:30-13-87 CONVERSION ABORTED!");
  EXPECT_EQ(AbortLine("Invalid transaction PAID_DATE:", 30, 6, 1599),
            "Invalid transaction PAID_DATE:30-6-1599 CONVERSION ABORTED!");
}

}  // namespace
}  // namespace orv
