/*
 * Expands a picture from left to right: a run of a known letter becomes a number as wide as the
 * run, and other characters are copied. Each step moves past at least one character, so the loops
 * end. The time form first scans the whole picture for a marker, because one at the end still
 * changes the hours before it.
 */
#include "common/clock_line.h"

#include <cctype>

namespace orv {

namespace {

// std::tolower needs a value that fits unsigned char; a negative char passed directly would be
// undefined behaviour.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// `value` in `digits` digits with leading zeros, keeping the last digits.
std::string Digits(int value, std::size_t digits) {
  // Negative values show as zeros, so no minus sign takes up a digit place.
  if (value < 0) value = 0;
  std::string s = std::to_string(value);
  if (s.size() < digits) return std::string(digits - s.size(), '0') + s;
  return s.substr(s.size() - digits);
}

// Length of the run of `c` (either case) starting at i.
std::size_t RunLength(std::string_view p, std::size_t i) {
  std::size_t j = i;
  while (j < p.size() && Lower(p[j]) == Lower(p[i])) ++j;
  return j - i;
}

}  // namespace

std::string FormatDatePicture(std::string_view picture, int day, int month, int year) {
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    char c = Lower(picture[i]);
    if (c == 'd' || c == 'm' || c == 'y') {
      std::size_t n = RunLength(picture, i);
      out += Digits(c == 'd' ? day : c == 'm' ? month : year, n);
      i += n;
    } else {
      out += picture[i++];
    }
  }
  return out;
}

std::string FormatTimePicture(std::string_view picture, int hours, int minutes, int seconds) {
  bool twelve = false;
  for (char c : picture)
    if (Lower(c) == 't') twelve = true;
  const bool pm = hours >= 12;
  int shown_hours = hours;
  if (twelve) {
    // 13 gives 1, while 0 and 12 both give 0 here and are shown as 12.
    shown_hours = hours % 12;
    if (shown_hours == 0) shown_hours = 12;
  }
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    char c = Lower(picture[i]);
    if (c == 'h' || c == 'm' || c == 's') {
      std::size_t n = RunLength(picture, i);
      out += Digits(c == 'h' ? shown_hours : c == 'm' ? minutes : seconds, n);
      i += n;
    } else if (c == 't') {
      // The case of the t alone sets the case of both letters.
      const bool upper = picture[i] == 'T';
      out += upper ? (pm ? 'P' : 'A') : (pm ? 'p' : 'a');
      ++i;
      if (i < picture.size() && Lower(picture[i]) == 'e') {
        out += upper ? 'M' : 'm';
        ++i;
      }
    } else {
      out += picture[i++];
    }
  }
  return out;
}

}  // namespace orv
