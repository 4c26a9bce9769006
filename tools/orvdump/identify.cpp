#include "tools/orvdump/identify.h"

#include <algorithm>

#include "common/calendar.h"

namespace orv::dump {

namespace {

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
      return long_text ? p[0] < room : p[0] <= f.width - 1;
    case FieldType::Bcd10:
      if (p[0] == 0) return true;  // zero, whatever the digits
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

std::string Implausible(const FileKind& kind, const Layout& layout, const std::uint8_t* r,
                        const std::string& prefix, std::size_t room) {
  for (const Field& f : layout.fields) {
    const SubRecord* sub = SubOf(kind, f);
    for (int i = 0; i < f.count; ++i) {
      const std::string name =
          prefix + f.name + (f.count > 1 ? "[" + std::to_string(i + 1) + "]" : "");
      const std::uint8_t* p = r + rec::At(f, i);
      if (sub) {
        std::string bad = Implausible(kind, *sub->layout, p, name + ".", sub->layout->size);
        if (!bad.empty()) return bad;
      } else if (!PlausibleValue(f, p, IsLongText(kind, f), room - rec::At(f, i))) {
        return name;
      }
    }
  }
  return {};
}

// Record 0 of a new file: zero bytes outside the fields of its header layout.
bool ZeroOutsideHeader(const FileKind& kind, const std::uint8_t* r) {
  const std::uint16_t size = kind.layout->size;
  std::vector<bool> named(size, false);
  if (kind.header)
    for (const Field& f : kind.header->fields)
      for (std::uint32_t b = f.offset; b < f.End() && b < size; ++b) named[b] = true;
  for (std::uint16_t b = 0; b < size; ++b)
    if (!named[b] && r[b] != 0) return false;
  return true;
}

// Why the file's records do not suit the kind, or "" when they do.
std::string Unsuited(const FileKind& kind, std::span<const std::uint8_t> bytes) {
  const std::size_t size = kind.layout->size;
  const std::size_t records = bytes.size() / size;
  if (kind.zero_header && records > 0) {
    if (!ZeroOutsideHeader(kind, bytes.data())) return "its record 0 is not a header of this file";
    if (kind.header) {
      std::string bad = Implausible(kind, *kind.header, bytes.data(), "", size);
      if (!bad.empty()) return "its header field " + bad + " does not hold a valid value";
    }
  }
  for (std::size_t n = static_cast<std::size_t>(kind.headers); n < records; ++n) {
    std::string bad = Implausible(kind, *kind.layout, bytes.data() + n * size, "", size);
    if (!bad.empty())
      return "field " + bad + " of record " + std::to_string(n) + " does not hold a valid value";
  }
  return {};
}

std::string Describe(const FileKind& k) {
  return SideName(k.side) + " " + std::string(k.ext) + " (" + k.title + ", " +
         std::to_string(k.layout->size) + "-byte records)";
}

}  // namespace

std::string SideName(Side side) { return side == Side::Old ? "old" : "new"; }

std::string ImplausibleField(const FileKind& kind, const Layout& layout,
                             const std::uint8_t* record) {
  return Implausible(kind, layout, record, "", layout.size);
}

std::vector<const FileKind*> Candidates(std::string_view file_name,
                                        const IdentifyOptions& options) {
  std::vector<const FileKind*> out;
  const std::string ext = options.as_ext.empty() ? ExtensionOf(file_name) : options.as_ext;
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
    if (bytes.empty() || bytes.size() % k->layout->size != 0) continue;
    fitting.push_back(k);
    std::string reason = Unsuited(*k, bytes);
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
  if (fitting.empty() && candidates.size() == 1 && !bytes.empty()) {
    id.kind = candidates.front();
    id.warning = name + " is read as " + Describe(*id.kind) + ", but its size (" +
                 std::to_string(bytes.size()) +
                 " bytes) is not a whole number of records; the last " +
                 std::to_string(bytes.size() % id.kind->layout->size) + " bytes are not shown";
    return id;
  }
  id.error = bytes.empty() ? name + " is empty"
                           : name + " (" + std::to_string(bytes.size()) + " bytes) suits none of:";
  if (!bytes.empty())
    for (const FileKind* k : fitting.empty() ? candidates : fitting)
      id.error += "\n  " + Describe(*k);
  if (fitting.size() > 1) id.error += "\ngive --old or --new (or --as EXT) to say which it is";
  return id;
}

}  // namespace orv::dump
