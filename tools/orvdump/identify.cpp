/*
 * Narrows the registered kinds step by step until one is left for the file. Candidates filters by
 * side and name; IdentifyRecords then drops kinds whose record size does not divide the file size,
 * has Unsuited judge the records for the rest, and turns the outcome into a kind, a kind with a
 * warning, or an error. Identify and IdentifyFile wrap their source in a callback that runs once
 * for each fitting candidate, so it must start again at record 0 every time.
 */
#include "tools/orvdump/identify.h"

#include <algorithm>
#include <vector>

#include "common/calendar.h"
#include "convert/reconcile/record_stream.h"

namespace orv::dump {

namespace {

// Implausible hands the same kind down to nested layouts, so kind.subs must also list the
// sub-records that lie inside other sub-records.
const SubRecord* SubOf(const FileKind& kind, const Field& f) {
  for (const SubRecord& s : kind.subs)
    if (SameField(*s.field, f)) return &s;
  return nullptr;
}

bool IsLongText(const FileKind& kind, const Field& f) {
  for (const Field* t : kind.long_texts)
    if (SameField(*t, f)) return true;
  return false;
}

// `room`: the bytes from the field to the end of the record.
bool PlausibleValue(const Field& f, const std::uint8_t* p, bool long_text, std::size_t room) {
  switch (f.type) {
    case FieldType::LString:
      // The width counts the length byte, so a field 51 bytes wide takes lengths 0 to 50. A long
      // text may run to the end of the record: with a room of 80, lengths up to 79 pass.
      return long_text ? p[0] < room : p[0] <= f.width - 1;
    case FieldType::Bcd10:
      if (p[0] == 0) return true;  // zero, whatever the digits
      // Nine bytes of two digits each: 0x39 passes, 0x3A fails on its low half.
      for (int i = 1; i < 10; ++i)
        if ((p[i] >> 4) > 9 || (p[i] & 0x0F) > 9) return false;
      return true;
    case FieldType::Date: {
      static const DayNumber kLast = DayNumberOf(31, 12, 3999);
      const DayNumber d = rec::GetInt32(p, Field{"", 0, 4, FieldType::Date});
      return d == kNoDate || (d >= 0 && d <= kLast);
    }
    default:
      return true;
  }
}

// Whether a field of the record is not plausible for the layout; its name (FIELD,
// FIELD[n], FIELD[n].SUBFIELD) is made only for the one that is not.
bool Implausible(const FileKind& kind, const Layout& layout, const std::uint8_t* r,
                 std::size_t room, std::string* name) {
  // A field with a sub-layout is judged by that layout's fields, not by its own type, and the room
  // of each element ends with the element. The first bad value ends the search.
  for (const Field& f : layout.fields) {
    const SubRecord* sub = SubOf(kind, f);
    const bool long_text = !sub && IsLongText(kind, f);
    for (int i = 0; i < f.count; ++i) {
      const std::uint8_t* p = r + rec::At(f, i);
      std::string inner;
      const bool bad = sub ? Implausible(kind, *sub->layout, p, sub->layout->size, &inner)
                           : !PlausibleValue(f, p, long_text, room - rec::At(f, i));
      if (!bad) continue;
      // Built by appending: g++ 12 at -O3 warns on "[" + a string (-Wrestrict).
      *name = f.name;
      // The index in the name starts at 1: i = 2 gives FIELD[3]. A field with a count of 1 gets no
      // index.
      if (f.count > 1) name->append("[").append(std::to_string(i + 1)).append("]");
      if (sub) name->append(".").append(inner);
      return true;
    }
  }
  return false;
}

// Record 0 of a new file: zero bytes outside the fields of its header layout.
bool ZeroOutsideHeader(const FileKind& kind, const std::uint8_t* r) {
  const std::uint16_t size = kind.layout->size;
  std::vector<bool> named(size, false);
  // Without a header layout no byte is marked, so the whole record must be zero. The test against
  // size keeps a header layout longer than the record from marking past the end of the vector.
  if (kind.header)
    for (const Field& f : kind.header->fields)
      for (std::uint32_t b = f.offset; b < f.End() && b < size; ++b) named[b] = true;
  for (std::uint16_t b = 0; b < size; ++b)
    if (!named[b] && r[b] != 0) return false;
  return true;
}

// Why the file's records do not suit the kind, or "" when they do.
std::string Unsuited(const FileKind& kind, const ForEachRecord& each) {
  const std::size_t size = kind.layout->size;
  std::string why;
  each(size, [&](long n, const std::uint8_t* r) {
    std::string bad;
    if (n == 0 && kind.zero_header) {
      if (!ZeroOutsideHeader(kind, r)) {
        why = "its record 0 is not a header of this file";
        return false;
      }
      if (kind.header && Implausible(kind, *kind.header, r, size, &bad)) {
        why = "its header field " + bad + " does not hold a valid value";
        return false;
      }
    }
    // Header records after record 0 get no check: with headers = 2 the fields are tested from
    // record 2 on. A file of plausible header records alone therefore suits the kind.
    if (n >= kind.headers && Implausible(kind, *kind.layout, r, size, &bad)) {
      why = "field " + bad + " of record " + std::to_string(n) + " does not hold a valid value";
      return false;
    }
    return true;
  });
  return why;
}

std::string Describe(const FileKind& k) {
  return SideName(k.side) + " " + std::string(k.ext) + " (" + k.title + ", " +
         std::to_string(k.layout->size) + "-byte records)";
}

}  // namespace

std::string ImplausibleField(const FileKind& kind, const Layout& layout,
                             const std::uint8_t* record) {
  std::string name;
  return Implausible(kind, layout, record, layout.size, &name) ? name : std::string();
}

std::vector<const FileKind*> Candidates(std::string_view file_name,
                                        const IdentifyOptions& options) {
  std::vector<const FileKind*> out;
  const std::string ext = options.as_ext.empty() ? ExtensionOf(file_name) : options.as_ext;
  // A name ending in .OLD does not tell the kind, so the old kinds are all candidates and the set
  // name is not compared. An explicit as_ext overrides this.
  const bool moved_aside = options.as_ext.empty() && SameText(ext, ".OLD");
  for (const FileKind* k : AllKinds()) {
    if (options.side && k->side != *options.side) continue;
    if (moved_aside) {
      if (k->side == Side::Old) out.push_back(k);
    } else if (!options.as_ext.empty()) {
      if (SameText(k->ext, ext)) out.push_back(k);
    } else if (NameMatches(*k, file_name, options.set_name)) {
      out.push_back(k);
    }
  }
  return out;
}

Identification Identify(std::string_view file_name, std::span<const std::uint8_t> bytes,
                        const IdentifyOptions& options) {
  return IdentifyRecords(
      file_name, bytes.size(),
      [&](std::size_t size, const RecordVisitor& visit) {
        for (std::size_t n = 0; (n + 1) * size <= bytes.size(); ++n)
          if (!visit(static_cast<long>(n), bytes.data() + n * size)) return;
      },
      options);
}

Identification IdentifyFile(const std::filesystem::path& path, const IdentifyOptions& options) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // On failure file_size returns the largest std::uintmax_t, so 0 is passed instead; then no
  // candidate is tried and no record is read.
  return IdentifyRecords(
      path.filename().string(), ec ? 0 : size,
      [&](std::size_t record_size, const RecordVisitor& visit) {
        reconcile::RecordStream in(path, record_size);
        while (const std::uint8_t* r = in.Next())
          if (!visit(in.Number(), r)) return;
      },
      options);
}

Identification IdentifyRecords(std::string_view file_name, std::uintmax_t file_size,
                               const ForEachRecord& each, const IdentifyOptions& options) {
  Identification id;
  const std::vector<const FileKind*> candidates = Candidates(file_name, options);
  const std::string name(file_name);
  if (candidates.empty()) {
    id.error = "no layout is known for " + name +
               (options.side ? " as an " + SideName(*options.side) + " file" : "");
    return id;
  }
  std::vector<const FileKind*> fitting, suited;
  std::string why_not;
  for (const FileKind* k : candidates) {
    // 0 is a multiple of every record size, so an empty file has to be ruled out separately.
    if (file_size == 0 || file_size % k->layout->size != 0) continue;
    fitting.push_back(k);
    std::string reason = Unsuited(*k, each);
    if (reason.empty()) {
      suited.push_back(k);
    } else if (why_not.empty()) {
      why_not = reason;
    }
  }
  if (suited.size() == 1) {
    id.kind = suited.front();
    return id;
  }
  if (suited.size() > 1) {
    id.error = name + " fits more than one layout:";
    for (const FileKind* k : suited) id.error += "\n  " + Describe(*k);
    id.error += "\ngive --old or --new (or --as EXT) to say which it is";
    return id;
  }
  if (fitting.size() == 1) {
    id.kind = fitting.front();
    id.warning = name + " is read as " + Describe(*id.kind) + ", but " + why_not;
    return id;
  }
  // For example, 1050 bytes and a sole candidate with 100-byte records: the kind is taken, and the
  // warning counts the last 50 bytes as not shown.
  if (fitting.empty() && candidates.size() == 1 && file_size != 0) {
    id.kind = candidates.front();
    id.warning = name + " is read as " + Describe(*id.kind) + ", but its size (" +
                 std::to_string(file_size) + " bytes) is not a whole number of records; the last " +
                 std::to_string(file_size % id.kind->layout->size) + " bytes are not shown";
    return id;
  }
  id.error = file_size == 0 ? name + " is empty"
                            : name + " (" + std::to_string(file_size) + " bytes) suits none of:";
  // Lists the kinds whose size fits, or all candidates when none does. The hint follows only when
  // several fit, since naming a side can then leave a single one.
  if (file_size != 0)
    for (const FileKind* k : fitting.empty() ? candidates : fitting)
      id.error += "\n  " + Describe(*k);
  if (fitting.size() > 1) id.error += "\ngive --old or --new (or --as EXT) to say which it is";
  return id;
}

}  // namespace orv::dump
