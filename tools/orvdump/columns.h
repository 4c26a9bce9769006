#pragma once
// The columns of a record dump: one per field element of the layout, named as the
// layout names them (FIELD, FIELD[n] for a repeated field, FIELD[n].SUBFIELD for a
// field whose elements are records of another layout), with an old date of three
// numbers shown as one column.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/orvdump/file_kind.h"

namespace orv::dump {

struct Column {
  std::string name;
  FieldType type;
  std::uint32_t offset;  // in the record
  std::uint16_t width;
  const DateGroup* date = nullptr;  // an old date of three numbers
  std::uint16_t text_room = 0;      // a long text: characters up to this many
};

std::vector<Column> ColumnsOf(const FileKind& kind, const Layout& layout);
// A column of the record's bytes in hexadecimal.
Column BytesColumn(std::uint16_t record_size);

// The column's value as text (UTF-8): numbers in decimal (amounts exactly as held),
// dates as dd-mm-yyyy ("none" for no date), old dates of three numbers as dd-mm-yy of
// the numbers as they stand, texts in the PC character set as Unicode, bytes in hex.
std::string ColumnText(const std::uint8_t* record, const Column& c);
// Whether the value is a number (unquoted in CSV and JSON).
bool IsNumeric(const Column& c);

}  // namespace orv::dump
