#pragma once
// The registry of the files that a data set holds before and after the conversion, as
// the record dump shows them: each file kind names its layout (the converters' own
// table, never a copy), its header records, and what the dump needs to know beyond the
// field types: the old dates that are kept as three numbers, the fields whose elements
// are records of another layout. Their totals are the reconciliation's
// (convert/reconcile/file_kinds.h).
//
// The tables of the kinds live next to this registry, one file per module group.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "common/layout.h"
#include "convert/reconcile/file_kinds.h"

namespace orv::dump {

using reconcile::ExtensionOf;
using reconcile::SameText;
using reconcile::Side;
using reconcile::SideName;

// An old date held as three numbers (day 0: no date); the dump shows it as one
// column "dd-mm-yy" of the numbers as they stand, in place of the three fields.
struct DateGroup {
  const char* name;
  const Field* day;
  const Field* month;
  const Field* year;
};

// A field whose elements are records of another layout (a distribution line, a tax
// slot, a schedule); the dump names their fields FIELD[n].SUBFIELD.
struct SubRecord {
  const Field* field;
  const Layout* layout;
};

struct FileKind {
  const char* ext;  // ".GLT"; file names are matched without regard to case
  Side side;
  const char* title;     // "G/L transactions"
  const Layout* layout;  // a layout without fields: the file's fields are not known
  int headers;           // header records in front of the data records
  // The layout of the header records (nullptr: their bytes are shown in hexadecimal);
  // with zero_header, every byte of record 0 outside that layout's fields is zero.
  const Layout* header = nullptr;
  bool zero_header = false;
  std::span<const DateGroup> dates = {};
  std::span<const SubRecord> subs = {};
  // File names that do not start with the set's name (the withholding tables):
  // "FEDERAL", "STATE-*" ... (a trailing * stands for any text).
  std::span<const char* const> stems = {};
  // Texts whose length byte may say more than the field holds (the conversion takes
  // the first characters); their characters may run on to the end of the record.
  std::span<const Field* const> long_texts = {};
};

// Every registered kind, old and new, in the order of the conversion.
std::span<const FileKind* const> AllKinds();

// The kinds of each module group (one table file each).
std::span<const FileKind* const> ConfigKinds();
std::span<const FileKind* const> GlKinds();
std::span<const FileKind* const> ApKinds();
std::span<const FileKind* const> ArKinds();
std::span<const FileKind* const> PayrollKinds();
std::span<const FileKind* const> EmptyFileKinds();

// Whether a file name (without directory) belongs to the kind for the set NAME; an
// empty set name matches any name with the kind's extension.
bool NameMatches(const FileKind& kind, std::string_view file_name, std::string_view set_name);

// Whether two fields are the same field of a layout. A layout's kFields holds copies
// of its named fields, so fields are told apart by what they are, not by address.
inline bool SameField(const Field& a, const Field& b) {
  return a.offset == b.offset && a.width == b.width && a.count == b.count && a.type == b.type &&
         std::strcmp(a.name, b.name) == 0;
}

}  // namespace orv::dump
