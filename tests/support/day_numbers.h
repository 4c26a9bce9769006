#pragma once
// Test support: the day numbers (days since 1 January 1600) of the dates the tests
// meet, written out once rather than computed by the calendar code that the tests
// check (the calendar's own tests hold it to the independent vectors).
#include "common/calendar.h"

namespace orv::testing::days {

inline constexpr DayNumber k1Jan1980 = 138792;  // what a missing old date becomes
inline constexpr DayNumber k28Feb1987 = 141407;
inline constexpr DayNumber k30Apr1987 = 141468;
inline constexpr DayNumber k15Jun1987 = 141514;
inline constexpr DayNumber k10Jan1988 = 141723;
inline constexpr DayNumber k30Apr1988 = 141834;
inline constexpr DayNumber k31Dec1988 = 142079;

}  // namespace orv::testing::days
