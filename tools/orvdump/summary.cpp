#include "tools/orvdump/summary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "tools/orvdump/identify.h"

namespace orv::dump {

namespace {

bool IsSetFile(const std::string& name, const std::string& set_name) {
  for (const FileKind* k : AllKinds())
    if (NameMatches(*k, name, set_name)) return true;
  const std::string ext = ExtensionOf(name);
  return !ext.empty() && SameText(name.substr(0, name.size() - ext.size()), set_name);
}

FileSummary SummarizeFile(const std::filesystem::path& path, const std::string& set_name) {
  FileSummary s;
  s.file = path.filename().string();
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  s.size = bytes.size();
  if (!in.eof() && in.fail()) {
    s.note = "cannot be read";
    return s;
  }
  IdentifyOptions options;
  options.set_name = set_name;
  if (Candidates(s.file, options).empty()) {
    s.note = "no layout is known for this file";
    return s;
  }
  const Identification id = Identify(s.file, bytes, options);
  if (!id.kind) {
    s.note = id.error;
    return s;
  }
  s.kind = id.kind;
  s.note = id.warning;
  const std::size_t size = id.kind->layout->size;
  s.records = static_cast<long>(bytes.size() / size);
  s.header_records = std::min<long>(id.kind->headers, s.records);
  for (const Total& t : id.kind->totals) {
    TotalValue v{&t, {}};
    if (t.from_header) {
      if (s.records > 0) v.value = t.value(bytes.data(), 0);
    } else {
      for (long n = s.header_records; n < s.records; ++n)
        v.value += t.value(bytes.data() + static_cast<std::size_t>(n) * size, n);
    }
    s.totals.push_back(v);
  }
  return s;
}

bool Problem(const FileSummary& f) {
  return !f.kind && f.note != "no layout is known for this file";
}

std::string ValueText(Unit unit, const Amount& a) {
  if (a.overflow) return "out of range";
  return unit == Unit::Money ? MoneyText(a.cents) : CountText(a.cents);
}
std::string JsonValue(Unit unit, const Amount& a) {
  return a.overflow ? "null" : ValueText(unit, a);
}

std::string Padded(const std::string& s, std::size_t width, bool right) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

std::string Records(long n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string KindText(const FileKind& k) {
  return SideName(k.side) + " " + k.title + " (" + k.layout->name + ", " +
         std::to_string(k.layout->size) + "-byte records)";
}

// Whether a file's totals count on a side of the comparison.
bool Counts(const FileSummary& f, std::optional<Side> side) {
  return f.kind && (!side || f.kind->side == *side);
}

void PrintFilesText(const DirSummary& d, std::optional<Side> side, std::ostream& out) {
  if (!d.error.empty()) out << "  " << d.error << '\n';
  if (d.files.empty() && d.error.empty()) out << "  no file of the set\n";
  for (const FileSummary& f : d.files) {
    out << "  " << Padded(f.file, 14, false);
    if (!f.kind) {
      out << f.note << '\n';
      continue;
    }
    out << KindText(*f.kind) << ": " << Records(f.header_records, "header record") << " and "
        << Records(f.records - f.header_records, "data record") << '\n';
    if (!f.note.empty()) out << "      note: " << f.note << '\n';
    if (!Counts(f, side)) {
      out << "      (an " << SideName(f.kind->side) << " file: not counted on this side)\n";
      continue;
    }
    for (const TotalValue& t : f.totals)
      out << "      " << Padded(t.total->key, 52, false)
          << Padded(ValueText(t.total->unit, t.value), 18, true)
          << (t.value.inexact ? "  (rounded to cents)" : "") << '\n';
  }
}

void PrintFilesJson(const DirSummary& d, std::optional<Side> side, std::ostream& out) {
  out << "{\"dir\":" << JsonString(d.dir.string());
  if (!d.error.empty()) out << ",\"error\":" << JsonString(d.error);
  out << ",\"files\":[";
  bool first = true;
  for (const FileSummary& f : d.files) {
    out << (first ? "" : ",") << "{\"file\":" << JsonString(f.file);
    first = false;
    if (f.kind) {
      out << ",\"side\":" << JsonString(SideName(f.kind->side))
          << ",\"kind\":" << JsonString(f.kind->title)
          << ",\"layout\":" << JsonString(f.kind->layout->name)
          << ",\"record_size\":" << f.kind->layout->size
          << ",\"header_records\":" << f.header_records
          << ",\"data_records\":" << f.records - f.header_records
          << ",\"counted\":" << (Counts(f, side) ? "true" : "false");
    }
    if (!f.note.empty()) out << ",\"note\":" << JsonString(f.note);
    out << ",\"totals\":[";
    bool first_total = true;
    for (const TotalValue& t : f.totals) {
      out << (first_total ? "" : ",") << "{\"key\":" << JsonString(t.total->key)
          << ",\"unit\":" << (t.total->unit == Unit::Money ? "\"money\"" : "\"count\"")
          << ",\"value\":" << JsonValue(t.total->unit, t.value)
          << ",\"inexact\":" << (t.value.inexact ? "true" : "false") << '}';
      first_total = false;
    }
    out << "]}";
  }
  out << "]}";
}

void PrintFilesCsv(const DirSummary& d, std::ostream& out) {
  out << "file,side,kind,key,unit,value\n";
  for (const FileSummary& f : d.files) {
    if (!f.kind) {
      out << CsvField(f.file) << ",,," << CsvField(f.note) << ",,\n";
      continue;
    }
    for (const TotalValue& t : f.totals)
      out << CsvField(f.file) << ',' << SideName(f.kind->side) << ',' << CsvField(f.kind->title)
          << ',' << CsvField(t.total->key) << ','
          << (t.total->unit == Unit::Money ? "money" : "count") << ','
          << JsonValue(t.total->unit, t.value) << '\n';
  }
}

bool AllRead(const DirSummary& d) {
  return d.error.empty() && std::none_of(d.files.begin(), d.files.end(), Problem);
}

}  // namespace

DirSummary SummarizeDir(const std::filesystem::path& dir, const std::string& set_name) {
  DirSummary d;
  d.dir = dir;
  std::error_code ec;
  std::vector<std::filesystem::path> paths;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    if (IsSetFile(it->path().filename().string(), set_name)) paths.push_back(it->path());
  }
  if (ec) {
    d.error = "cannot read the directory " + dir.string() + ": " + ec.message();
    return d;
  }
  std::sort(paths.begin(), paths.end());
  for (const auto& p : paths) d.files.push_back(SummarizeFile(p, set_name));
  return d;
}

std::vector<Check> Compare(const DirSummary& before, const DirSummary& after) {
  std::vector<Check> checks;
  std::map<std::string, std::size_t, std::less<>> index;
  for (const FileKind* k : AllKinds())
    for (const Total& t : k->totals)
      if (IsComparedKey(t.key) && !index.count(t.key)) {
        index.emplace(t.key, checks.size());
        Check c;
        c.key = t.key;
        c.unit = t.unit;
        checks.push_back(c);
      }
  auto add = [&](const DirSummary& d, Side side) {
    for (const FileSummary& f : d.files) {
      if (!Counts(f, side)) continue;
      for (const TotalValue& t : f.totals) {
        auto it = index.find(t.total->key);
        if (it == index.end()) continue;
        Check& c = checks[it->second];
        (side == Side::Old ? c.has_before : c.has_after) = true;
        (side == Side::Old ? c.before : c.after) += t.value;
      }
    }
  };
  add(before, Side::Old);
  add(after, Side::New);
  std::erase_if(checks, [](const Check& c) { return !c.has_before && !c.has_after; });
  return checks;
}

bool PrintSummary(const std::string& set_name, const DirSummary& dir, Format format,
                  std::ostream& out) {
  switch (format) {
    case Format::Text:
      out << "Data set " << set_name << " in " << dir.dir.string() << '\n';
      PrintFilesText(dir, std::nullopt, out);
      break;
    case Format::Json:
      out << "{\"set\":" << JsonString(set_name) << ",\"summary\":";
      PrintFilesJson(dir, std::nullopt, out);
      out << "}\n";
      break;
    case Format::Csv:
      PrintFilesCsv(dir, out);
      break;
  }
  return AllRead(dir);
}

bool PrintComparison(const std::string& set_name, const DirSummary& before, const DirSummary& after,
                     Format format, std::ostream& out) {
  const std::vector<Check> checks = Compare(before, after);
  const long unbalanced =
      std::count_if(checks.begin(), checks.end(), [](const Check& c) { return !c.Balanced(); });
  const bool read = AllRead(before) && AllRead(after);
  const bool ok = unbalanced == 0 && read && !checks.empty();
  auto side_text = [](const Check& c, bool has, const Amount& a) {
    return has ? ValueText(c.unit, a) + (a.inexact ? "~" : "") : std::string("missing");
  };
  auto difference = [](const Check& c) {
    Amount d = c.after;
    Amount minus = c.before;
    minus.cents = -minus.cents;
    d += minus;
    return d;
  };
  switch (format) {
    case Format::Text: {
      out << "Data set " << set_name << "\n\nBefore the conversion: " << before.dir.string()
          << '\n';
      PrintFilesText(before, Side::Old, out);
      out << "\nAfter the conversion: " << after.dir.string() << '\n';
      PrintFilesText(after, Side::New, out);
      out << "\nChecks" << std::string(48, ' ') << Padded("before", 18, true)
          << Padded("after", 18, true) << '\n';
      for (const Check& c : checks) {
        out << "  " << Padded(c.key, 52, false)
            << Padded(side_text(c, c.has_before, c.before), 18, true)
            << Padded(side_text(c, c.has_after, c.after), 18, true) << "  ";
        if (c.Balanced()) {
          out << "balanced";
        } else if (c.has_before && c.has_after && !c.before.overflow && !c.after.overflow) {
          out << "DIFFERS by " << ValueText(c.unit, difference(c));
        } else {
          out << "NOT BALANCED";
        }
        out << '\n';
      }
      if (std::any_of(checks.begin(), checks.end(),
                      [](const Check& c) { return c.before.inexact || c.after.inexact; }))
        out << "  ~ an amount was not a whole number of cents and was rounded to cents\n";
      out << '\n';
      if (checks.empty()) {
        out << "Nothing to compare: no file of the set on both sides.\n";
      } else if (unbalanced == 0) {
        out << "All " << checks.size() << " checks balance.\n";
      } else {
        out << unbalanced << " of " << checks.size() << " checks do not balance.\n";
      }
      if (!read) out << "Some files of the set could not be read or identified (see above).\n";
      break;
    }
    case Format::Json: {
      out << "{\"set\":" << JsonString(set_name) << ",\"before\":";
      PrintFilesJson(before, Side::Old, out);
      out << ",\"after\":";
      PrintFilesJson(after, Side::New, out);
      out << ",\"checks\":[";
      bool first = true;
      for (const Check& c : checks) {
        out << (first ? "" : ",") << "{\"key\":" << JsonString(c.key)
            << ",\"unit\":" << (c.unit == Unit::Money ? "\"money\"" : "\"count\"")
            << ",\"before\":" << (c.has_before ? JsonValue(c.unit, c.before) : "null")
            << ",\"after\":" << (c.has_after ? JsonValue(c.unit, c.after) : "null")
            << ",\"inexact\":" << (c.before.inexact || c.after.inexact ? "true" : "false")
            << ",\"balanced\":" << (c.Balanced() ? "true" : "false") << '}';
        first = false;
      }
      out << "],\"all_read\":" << (read ? "true" : "false")
          << ",\"balanced\":" << (ok ? "true" : "false") << "}\n";
      break;
    }
    case Format::Csv:
      out << "key,unit,before,after,difference,balanced\n";
      for (const Check& c : checks) {
        const bool both = c.has_before && c.has_after && !c.before.overflow && !c.after.overflow;
        out << CsvField(c.key) << ',' << (c.unit == Unit::Money ? "money" : "count") << ','
            << (c.has_before ? JsonValue(c.unit, c.before) : "") << ','
            << (c.has_after ? JsonValue(c.unit, c.after) : "") << ','
            << (both ? ValueText(c.unit, difference(c)) : "") << ','
            << (c.Balanced() ? "yes" : "no") << '\n';
      }
      break;
  }
  return ok;
}

}  // namespace orv::dump
