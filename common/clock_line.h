#pragma once
// The date and time pictures of the clock line (DATE_FORMAT and TIME_FORMAT of the
// configuration record).
//
// Date pictures: a run of n letters d, m or y (either case) shows the day, the month or
// the year as n digits with leading zeros, keeping the last n digits ("yy" the year in
// the century, "yyyy" the whole year). Every other character is copied.
//   "mm-dd-yy" on 15 June 1988 gives "06-15-88"; "dd.mm.yy" gives "15.06.88".
//
// Time pictures: a run of n letters h, m or s shows hours, minutes or seconds the same
// way. "te" is the am/pm marker and shows "am" or "pm" ("TE": "AM" or "PM"); a "t" on
// its own shows "a" or "p". A picture with a marker counts the hours on the 12-hour
// clock (12, 1 to 11); without one, 0 to 23. Every other character is copied.
//   "hh:mm:sste" at 14:05:09 gives "02:05:09pm"; at 0:30:00, "12:30:00am".
#include <string>
#include <string_view>

namespace orv {

std::string FormatDatePicture(std::string_view picture, int day, int month, int year);
std::string FormatTimePicture(std::string_view picture, int hours, int minutes, int seconds);

}  // namespace orv
