#pragma once
// Record layouts: one table per record kind (offset, width, type), written once and
// read everywhere: by the converters, the test fixtures and the record dump.
//
//   #define ORV_OLD_CNF(F) F(TEXT_1, 0, 13, LString) F(SOUND_ON, 88, 1, Bool8)
//   ORV_LAYOUT(OldCnf, 91, ORV_OLD_CNF)
//
// gives a struct OldCnf with kSize, one constexpr Field per field and kFields. A field
// that repeats (a table of amounts) names its element width and count:
//   F(TOTAL, 100, 6, Real6, 12)
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "common/real6.h"

namespace orv {

enum class FieldType : std::uint8_t {
  Byte,     // one byte, a number
  Char,     // one byte, a character of the PC character set
  Bool8,    // 0 false, 1 true
  Int16,
  Word16,
  Int32,
  LString,  // length byte followed by width - 1 character bytes
  Chars,    // a fixed number of characters without a length byte
  Real6,
  Bcd10,
  Date,     // an Int32 DayNumber
  Bytes,    // raw bytes
};

struct Field {
  const char* name;
  std::uint16_t offset;
  std::uint16_t width;  // of one element
  FieldType type;
  std::uint16_t count = 1;
  constexpr std::uint32_t End() const { return offset + static_cast<std::uint32_t>(width) * count; }
};

struct Layout {
  const char* name;
  std::uint16_t size;
  std::span<const Field> fields;
};

constexpr bool FieldsFit(std::span<const Field> fields, std::uint16_t size) {
  for (const Field& f : fields) {
    if (f.End() > size || f.width == 0 || f.count == 0) return false;
    if (f.type == FieldType::Int16 && f.width != 2) return false;
    if (f.type == FieldType::Word16 && f.width != 2) return false;
    if ((f.type == FieldType::Int32 || f.type == FieldType::Date) && f.width != 4) return false;
    if (f.type == FieldType::Real6 && f.width != 6) return false;
    if (f.type == FieldType::Bcd10 && f.width != 10) return false;
    if (f.type == FieldType::LString && f.width < 2) return false;
  }
  return true;
}

#define ORV_FIELD_DECL(NAME, OFF, WIDTH, TYPE, ...) \
  static constexpr ::orv::Field NAME{#NAME, OFF, WIDTH, ::orv::FieldType::TYPE __VA_OPT__(, ) __VA_ARGS__};
#define ORV_FIELD_ITEM(NAME, ...) NAME,
#define ORV_LAYOUT(STRUCT, SIZE, FIELDS)                                          \
  struct STRUCT {                                                                 \
    static constexpr std::uint16_t kSize = SIZE;                                  \
    FIELDS(ORV_FIELD_DECL)                                                        \
    static constexpr ::orv::Field kFields[] = {FIELDS(ORV_FIELD_ITEM)};           \
    static constexpr ::orv::Layout kLayout{#STRUCT, kSize, kFields};              \
  };                                                                              \
  static_assert(::orv::FieldsFit(STRUCT::kFields, STRUCT::kSize), #STRUCT " has a field beyond its size")

// Field access on record bytes. Element `i` of a repeated field lies at offset + i x width.
namespace rec {
inline std::size_t At(const Field& f, int i) { return f.offset + static_cast<std::size_t>(i) * f.width; }

inline std::uint8_t GetByte(const std::uint8_t* r, const Field& f, int i = 0) { return r[At(f, i)]; }
inline void SetByte(std::uint8_t* r, const Field& f, std::uint8_t v, int i = 0) { r[At(f, i)] = v; }
inline bool GetBool(const std::uint8_t* r, const Field& f, int i = 0) { return r[At(f, i)] != 0; }
inline void SetBool(std::uint8_t* r, const Field& f, bool v, int i = 0) { r[At(f, i)] = v ? 1 : 0; }

inline std::int16_t GetInt16(const std::uint8_t* r, const Field& f, int i = 0) {
  const std::uint8_t* p = r + At(f, i);
  return static_cast<std::int16_t>(p[0] | p[1] << 8);
}
inline void SetInt16(std::uint8_t* r, const Field& f, std::int16_t v, int i = 0) {
  std::uint8_t* p = r + At(f, i);
  auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}
inline std::uint16_t GetWord16(const std::uint8_t* r, const Field& f, int i = 0) {
  return static_cast<std::uint16_t>(GetInt16(r, f, i));
}
inline std::int32_t GetInt32(const std::uint8_t* r, const Field& f, int i = 0) {
  const std::uint8_t* p = r + At(f, i);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
inline void SetInt32(std::uint8_t* r, const Field& f, std::int32_t v, int i = 0) {
  std::uint8_t* p = r + At(f, i);
  auto u = static_cast<std::uint32_t>(v);
  for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(u >> (8 * k));
}
inline Real6 GetReal6(const std::uint8_t* r, const Field& f, int i = 0) { return Real6::FromBytes(r + At(f, i)); }
inline void SetReal6(std::uint8_t* r, const Field& f, const Real6& v, int i = 0) { v.ToBytes(r + At(f, i)); }
inline const std::uint8_t* Bytes(const std::uint8_t* r, const Field& f, int i = 0) { return r + At(f, i); }
inline std::uint8_t* Bytes(std::uint8_t* r, const Field& f, int i = 0) { return r + At(f, i); }

// An LString's text: the length byte is clamped to the field's capacity.
std::string GetText(const std::uint8_t* r, const Field& f, int i = 0);
// The same characters where they stand in the record, for as long as the record is not changed.
inline std::string_view TextView(const std::uint8_t* r, const Field& f, int i = 0) {
  const std::uint8_t* p = r + At(f, i);
  const std::size_t n = p[0] < f.width ? p[0] : f.width - std::size_t{1};
  return {reinterpret_cast<const char*>(p + 1), n};
}
// Writes the length byte and the characters only (a longer text keeps its first
// characters); the bytes behind the last character are left as they are.
void SetText(std::uint8_t* r, const Field& f, std::string_view text, int i = 0);
// Copies an LString as it stands: length byte and characters, cut to the capacity.
void CopyText(std::uint8_t* to, const Field& tf, const std::uint8_t* from, const Field& ff);
// A Chars field's characters (all of them).
std::string GetChars(const std::uint8_t* r, const Field& f, int i = 0);
}  // namespace rec

// The value of a field as text, for dumps and test messages: numbers in decimal,
// Real6 and Bcd10 as numbers, dates as dd-mm-yyyy, texts as they stand, bytes in hex.
std::string FieldToText(const std::uint8_t* r, const Field& f, int i = 0);

}  // namespace orv
