/*
 * Flattens a record layout into a list of columns and turns each column of a record into text.
 * AddColumns walks the fields in layout order, goes down into sub-records and folds the parts of a
 * date into one column. ColumnText and IsNumeric then need only the Column, not the layout.
 */
#include "tools/orvdump/columns.h"

#include <algorithm>
#include <cstdio>

#include "platform/screen/cp437.h"
#include "tools/orvdump/amount.h"

namespace orv::dump {

namespace {

const SubRecord* SubOf(const FileKind& kind, const Field& f) {
  for (const SubRecord& s : kind.subs)
    if (SameField(*s.field, f)) return &s;
  return nullptr;
}

// The date group a field belongs to, and whether it is the group's first field in
// the layout (where the date column stands).
const DateGroup* DateOf(const FileKind& kind, const Layout& layout, const Field& f, bool* first) {
  for (const DateGroup& g : kind.dates) {
    if (!SameField(f, *g.day) && !SameField(f, *g.month) && !SameField(f, *g.year)) continue;
    for (const Field& e : layout.fields) {
      // The first part met in layout order decides the place, be it day, month or year.
      if (SameField(e, *g.day) || SameField(e, *g.month) || SameField(e, *g.year)) {
        *first = SameField(e, f);
        break;
      }
    }
    return &g;
  }
  return nullptr;
}

bool IsLongText(const FileKind& kind, const Field& f) {
  for (const Field* t : kind.long_texts)
    if (SameField(*t, f)) return true;
  return false;
}

void AddColumns(const FileKind& kind, const Layout& layout, std::uint32_t base,
                const std::string& prefix, std::vector<Column>& out) {
  for (const Field& f : layout.fields) {
    bool first = false;
    if (const DateGroup* g = DateOf(kind, layout, f, &first)) {
      // The column points at the group inside the file kind, so the kind must outlive the columns.
      // The other parts of the date add no column.
      if (first) out.push_back(Column{prefix + g->name, FieldType::Bytes, base, 0, g});
      continue;
    }
    const SubRecord* sub = SubOf(kind, f);
    for (int i = 0; i < f.count; ++i) {
      // Built by appending: g++ 12 at -O3 warns on "[" + a string (-Wrestrict).
      std::string name = prefix + f.name;
      // Names count from 1 while offsets use the index from 0: a field with count 3 gives [1], [2]
      // and [3].
      if (f.count > 1) name.append("[").append(std::to_string(i + 1)).append("]");
      const auto offset = static_cast<std::uint32_t>(base + rec::At(f, i));
      if (sub) {
        // The element's own offset becomes the new base, so nested columns are also measured from
        // the start of the whole record.
        AddColumns(kind, *sub->layout, offset, name + ".", out);
      } else {
        Column c{name, f.type, offset, f.width};
        if (f.type == FieldType::LString && IsLongText(kind, f))
          c.text_room = static_cast<std::uint16_t>(kind.layout->size - offset - 1);
        out.push_back(c);
      }
    }
  }
}

int DatePart(const std::uint8_t* r, const Field& f) {
  return f.type == FieldType::Int16 ? rec::GetInt16(r, f) : rec::GetByte(r, f);
}

std::string TextOf(const std::uint8_t* p, std::size_t n) {
  return Cp437ToUtf8(std::string_view(reinterpret_cast<const char*>(p), n));
}

}  // namespace

std::vector<Column> ColumnsOf(const FileKind& kind, const Layout& layout) {
  std::vector<Column> out;
  AddColumns(kind, layout, 0, "", out);
  return out;
}

Column BytesColumn(std::uint16_t record_size) {
  return Column{"BYTES", FieldType::Bytes, 0, record_size};
}

std::string ColumnText(const std::uint8_t* record, const Column& c) {
  if (c.date) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", DatePart(record, *c.date->day),
                  DatePart(record, *c.date->month), DatePart(record, *c.date->year));
    return buf;
  }
  // The offset already includes the array index, so the rebuilt field stands for a single element.
  const Field f{"", static_cast<std::uint16_t>(c.offset), c.width, c.type};
  const std::uint8_t* p = record + c.offset;
  switch (c.type) {
    case FieldType::Real6:
      return Real6Text(rec::GetReal6(record, f));
    case FieldType::Bcd10:
      return DecimalText(DecimalOfBcd(p));
    case FieldType::Char:
      return p[0] == 0 ? std::string() : TextOf(p, 1);
    case FieldType::LString: {
      // The stored length is capped by the room, so a length byte of 80 with room for 49 reads 49
      // characters and stays within the record.
      if (c.text_room) return TextOf(p + 1, std::min<std::size_t>(p[0], c.text_room));
      const std::string raw = rec::GetText(record, f);
      return TextOf(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
    }
    case FieldType::Chars:
      return TextOf(p, c.width);
    default:
      return FieldToText(record, f);
  }
}

bool IsNumeric(const Column& c) {
  if (c.date) return false;
  switch (c.type) {
    case FieldType::Byte:
    case FieldType::Bool8:
    case FieldType::Int16:
    case FieldType::Word16:
    case FieldType::Int32:
    case FieldType::Real6:
    case FieldType::Bcd10:
      return true;
    default:
      return false;
  }
}

}  // namespace orv::dump
