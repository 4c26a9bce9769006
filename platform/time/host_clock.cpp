/*
 * Reads the host's wall clock as local date and time fields, and its steady clock as a count that
 * is useful only for measuring differences.
 */
#include "platform/time/host_clock.h"

#include <chrono>
#include <ctime>

namespace orv {

CivilTime HostNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  CivilTime c;
  c.year = tm.tm_year + 1900;
  c.month = tm.tm_mon + 1;
  c.day = tm.tm_mday;
  c.hour = tm.tm_hour;
  c.minute = tm.tm_min;
  c.second = tm.tm_sec;
  // tm stops at whole seconds, so the hundredths come from the same reading: 987 ms gives 98.
  c.hundredths = static_cast<int>(ms / 10);
  c.day_of_week = tm.tm_wday;
  return c;
}

std::int64_t HostMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace orv
