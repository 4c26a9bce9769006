/*
 * Reads and writes record fields that are described by a Field, and renders them as text.
 * Positions come from At, so a repeated field is reached by its element index. Text fields keep
 * their length in the first byte, and the code holds that length to width - 1. The index is not
 * checked against the field's count, so callers must keep it in range.
 */
#include "common/layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/bcd.h"
#include "common/numtext.h"

namespace orv {

namespace rec {

std::string GetText(const std::uint8_t* r, const Field& f, int i) {
  return std::string(TextView(r, f, i));
}

// A field of width 13 takes 12 characters. The text must not overlap the field, because memcpy
// does not allow it.
void SetText(std::uint8_t* r, const Field& f, std::string_view text, int i) {
  std::uint8_t* p = r + At(f, i);
  std::size_t n = std::min<std::size_t>(text.size(), f.width - 1u);
  p[0] = static_cast<std::uint8_t>(n);
  if (n != 0) std::memcpy(p + 1, text.data(), n);
}

void CopyText(std::uint8_t* to, const Field& tf, const std::uint8_t* from, const Field& ff) {
  // The characters go from record to record as they stand, without a text between.
  const std::uint8_t* p = from + At(ff, 0);
  // The shortest of three wins: a length byte of 40 from width 31 into width 21 copies 20.
  const std::size_t n =
      std::min({std::size_t{p[0]}, ff.width - std::size_t{1}, tf.width - std::size_t{1}});
  std::uint8_t* q = to + At(tf, 0);
  std::memmove(q + 1, p + 1, n);
  // Written after the move, since in overlapping fields this byte may be a character still to be
  // copied.
  q[0] = static_cast<std::uint8_t>(n);
}

std::string GetChars(const std::uint8_t* r, const Field& f, int i) {
  return std::string(reinterpret_cast<const char*>(r + At(f, i)), f.width);
}

}  // namespace rec

std::string FieldToText(const std::uint8_t* r, const Field& f, int i) {
  using rec::At;
  char buf[64];
  switch (f.type) {
    case FieldType::Byte:
    case FieldType::Bool8:
      return std::to_string(rec::GetByte(r, f, i));
    case FieldType::Char:
      return std::string(1, static_cast<char>(rec::GetByte(r, f, i)));
    case FieldType::Int16:
      return std::to_string(rec::GetInt16(r, f, i));
    case FieldType::Word16:
      return std::to_string(rec::GetWord16(r, f, i));
    case FieldType::Int32:
      return std::to_string(rec::GetInt32(r, f, i));
    case FieldType::Date: {
      DayNumber d = rec::GetInt32(r, f, i);
      // Day number -1 stands for no date and must not reach DateOfDayNumber.
      if (d == -1) return "none";
      Date dt = DateOfDayNumber(d);
      std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", dt.day, dt.month, dt.year);
      return buf;
    }
    case FieldType::LString:
      return rec::GetText(r, f, i);
    case FieldType::Chars:
      return rec::GetChars(r, f, i);
    case FieldType::Real6:
      return RealToTextLong(rec::GetReal6(r, f, i));
    case FieldType::Bcd10:
      return RealToTextLong(BcdToReal(r + At(f, i)));
    case FieldType::Bytes: {
      std::string s;
      // The blank goes before each byte but the first, as in "0A FF".
      for (int k = 0; k < f.width; ++k) {
        std::snprintf(buf, sizeof buf, k ? " %02X" : "%02X", r[At(f, i) + k]);
        s += buf;
      }
      return s;
    }
  }
  return {};
}

}  // namespace orv
