#pragma once
// Date and time of day as the machine's clock gives them.
#include <cstdint>

namespace orv {

struct CivilTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int day_of_week = 2;  // 0 = Sunday
};

// The BIOS tick count of the day (about 18.2065 ticks a second) for a time of day.
std::uint32_t TicksOfDay(const CivilTime& t);
// Adds milliseconds to a civil time (the day rolls over at midnight).
CivilTime AddMillis(const CivilTime& t, std::int64_t ms);

}  // namespace orv
