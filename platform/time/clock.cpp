/*
 * Converts a time of day to timer ticks and moves a civil time forward, both by way of hundredths
 * of a second.
 */
#include "platform/time/clock.h"

namespace orv {

std::uint32_t TicksOfDay(const CivilTime& t) {
  // The timer runs at 1193180 / 65536 ticks a second.
  std::int64_t centis = ((t.hour * 60 + t.minute) * 60 + t.second) * 100LL + t.hundredths;
  // Multiplying before dividing keeps the fraction: one second is 100 * 1193180 / 65536 = 1820,
  // then 18 ticks.
  return static_cast<std::uint32_t>(centis * 1193180 / 65536 / 100);
}

namespace {
bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int MonthDays(int m, int y) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : d[m - 1];
}
}  // namespace

// Milliseconds below a full 10 are dropped. From 23:59:59.99, adding 10 ms gives 8640000
// hundredths, which is one day and 00:00:00.00.
CivilTime AddMillis(const CivilTime& t, std::int64_t ms) {
  CivilTime r = t;
  std::int64_t centis = (((r.hour * 60LL + r.minute) * 60 + r.second) * 100 + r.hundredths) + ms / 10;
  std::int64_t days = centis / 8640000;
  centis %= 8640000;
  r.hundredths = static_cast<int>(centis % 100);
  r.second = static_cast<int>(centis / 100 % 60);
  r.minute = static_cast<int>(centis / 6000 % 60);
  r.hour = static_cast<int>(centis / 360000);
  for (; days > 0; --days) {
    r.day_of_week = (r.day_of_week + 1) % 7;
    if (++r.day > MonthDays(r.month, r.year)) {
      r.day = 1;
      if (++r.month > 12) {
        r.month = 1;
        ++r.year;
      }
    }
  }
  return r;
}

}  // namespace orv
