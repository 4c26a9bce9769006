#include "convert/reconcile/report.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>

#include "convert/reconcile/json_out.h"

namespace orv::reconcile {

namespace {

std::string ValueText(Unit unit, const Amount& a) {
  if (a.overflow) return "out of range";
  return unit == Unit::Money ? MoneyText(a.cents) : CountText(a.cents);
}
// A value of the CSV form: empty when out of range.
std::string CsvValue(Unit unit, const Amount& a) { return a.overflow ? "" : ValueText(unit, a); }
std::string Signed(Unit unit, const Amount& a) {
  // Built by appending: g++ 12 at -O3 warns on "+" + a string (-Wrestrict).
  std::string text(a.cents > 0 && !a.overflow ? "+" : "");
  text.append(ValueText(unit, a));
  return text;
}

std::string Padded(const std::string& s, std::size_t width, bool right) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

std::string Plural(long n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string KindText(const Kind& k) {
  return SideName(k.side) + " " + k.title + " (" + k.layout->name + ", " +
         std::to_string(k.layout->size) + "-byte records)";
}

// "ACME.APT record 12", "ACME.APT records 12, 40 and 3 more".
std::string RecordsText(const RecordList& r) {
  std::string s = r.file + (r.count == 1 ? " record " : " records ");
  for (std::size_t i = 0; i < r.numbers.size(); ++i)
    s += (i == 0 ? "" : ", ") + std::to_string(r.numbers[i]);
  const long more = r.count - static_cast<long>(r.numbers.size());
  if (more > 0) s += " and " + std::to_string(more) + " more";
  return s;
}

const char* StatusName(Status s) {
  switch (s) {
    case Status::Balanced:
      return "balanced";
    case Status::Explained:
      return "explained";
    case Status::Differs:
      return "differs";
    case Status::Missing:
      return "missing";
    case Status::Absent:
      return "absent";
  }
  return "";
}

void PrintFilesText(const SideReport& d, std::ostream& out) {
  if (!d.error.empty()) out << "  " << d.error << '\n';
  if (d.files.empty() && d.error.empty()) out << "  no file of the set\n";
  for (const FileReport& f : d.files) {
    out << "  " << Padded(f.name, 14, false);
    if (!f.kind) {
      out << f.note << '\n';
      continue;
    }
    out << KindText(*f.kind);
    if (f.problem) {
      out << ": " << f.note << '\n';
      continue;
    }
    out << ": " << Plural(f.header_records, "header record") << " and "
        << Plural(f.records - f.header_records, "data record") << '\n';
    if (!f.note.empty()) out << "      note: " << f.note << '\n';
    if (!f.counted) {
      out << "      (" << f.not_counted << ")\n";
      continue;
    }
    for (const FileTotal& t : f.totals) {
      if (!t.total->listed) continue;
      out << "      " << Padded(t.total->key, 52, false)
          << Padded(ValueText(t.total->unit, t.value), 18, true)
          << (t.value.inexact ? "  (rounded to cents)" : "") << '\n';
    }
  }
}

// The JSON form of an amount: {"present":true,"value":CENTS,...}; an absent side or an
// amount out of range has no value.
void AmountJson(std::string& out, bool present, const Amount& a) {
  out += "{\"present\":";
  out += present ? "true" : "false";
  if (present && !a.overflow) {
    out += ",\"value\":";
    out += CountText(a.cents);
  }
  out += ",\"out_of_range\":";
  out += present && a.overflow ? "true" : "false";
  out += ",\"inexact\":";
  out += present && a.inexact ? "true" : "false";
  out += '}';
}

const char* UnitName(Unit u) { return u == Unit::Money ? "cents" : "count"; }

void Member(std::string& out, std::string_view key) {
  AppendJsonString(out, key);
  out += ':';
}
void StringMember(std::string& out, std::string_view key, std::string_view value) {
  Member(out, key);
  AppendJsonString(out, value);
}

void RecordsJson(const RecordList& r, std::string& out) {
  AppendHostName(out, "file", r.file);
  out += ",\"records\":[";
  for (std::size_t i = 0; i < r.numbers.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(r.numbers[i]);
  }
  out += "],\"record_count\":" + std::to_string(r.count);
}

void PrintFilesJson(const SideReport& d, std::string& out) {
  out += '{';
  AppendHostName(out, "dir", d.dir.string());
  if (!d.error.empty()) {
    out += ',';
    StringMember(out, "error", d.error);
  }
  out += ",\"files\":[";
  bool first = true;
  for (const FileReport& f : d.files) {
    if (!first) out += ',';
    first = false;
    out += '{';
    AppendHostName(out, "file", f.name);
    if (f.kind) {
      out += ',';
      StringMember(out, "side", SideName(f.kind->side));
      out += ',';
      StringMember(out, "kind", f.kind->title);
      out += ',';
      StringMember(out, "layout", f.kind->layout->name);
      out += ",\"record_size\":" + std::to_string(f.kind->layout->size) +
             ",\"header_records\":" + std::to_string(f.header_records) +
             ",\"data_records\":" + std::to_string(f.records - f.header_records);
    }
    out += ",\"counted\":";
    out += f.counted ? "true" : "false";
    if (!f.not_counted.empty()) {
      out += ',';
      StringMember(out, "not_counted", f.not_counted);
    }
    if (!f.note.empty()) {
      out += ',';
      StringMember(out, "note", f.note);
    }
    out += ",\"totals\":[";
    bool first_total = true;
    for (const FileTotal& t : f.totals) {
      if (!t.total->listed) continue;
      if (!first_total) out += ',';
      first_total = false;
      out += '{';
      StringMember(out, "id", CheckId(t.total->key));
      out += ',';
      StringMember(out, "label", t.total->key);
      out += ',';
      StringMember(out, "unit", UnitName(t.total->unit));
      out += ",\"amount\":";
      AmountJson(out, true, t.value);
      out += '}';
    }
    out += "]}";
  }
  out += "]}";
}

void PrintFilesCsv(const SideReport& d, std::ostream& out) {
  out << "file,side,kind,key,unit,value\n";
  for (const FileReport& f : d.files) {
    if (!f.kind || !f.counted) {
      out << CsvField(f.name) << ",,," << CsvField(f.kind ? f.not_counted : f.note) << ",,\n";
      continue;
    }
    for (const FileTotal& t : f.totals) {
      if (!t.total->listed) continue;
      out << CsvField(f.name) << ',' << SideName(f.kind->side) << ',' << CsvField(f.kind->title)
          << ',' << CsvField(t.total->key) << ','
          << (t.total->unit == Unit::Money ? "money" : "count") << ','
          << CsvValue(t.total->unit, t.value) << '\n';
    }
  }
}

std::string SideText(const Check& c, bool has, const Amount& a) {
  return has ? ValueText(c.unit, a) + (a.inexact ? "~" : "") : std::string("missing");
}

bool Both(const Check& c) {
  return c.has_before && c.has_after && !c.before.overflow && !c.after.overflow;
}

// What the last column of a check says.
std::string Verdict(const Check& c) {
  switch (c.status()) {
    case Status::Balanced:
      return "balanced";
    case Status::Explained:
      return "explained";
    case Status::Differs:
      if (!Both(c)) return "NOT BALANCED";
      if (c.explained.empty()) return "DIFFERS by " + ValueText(c.unit, c.Difference());
      return "DIFFERS by " + ValueText(c.unit, c.Difference()) + " (" +
             ValueText(c.unit, c.Explained()) + " of it explained)";
    case Status::Missing:
      return "NOT BALANCED";
    case Status::Absent:
      return "no file on either side";
  }
  return "";
}

void PrintText(const ReconcileResult& r, std::ostream& out) {
  out << "Data set " << r.set_name << "\n\nBefore the conversion: " << r.before.dir.string()
      << '\n';
  PrintFilesText(r.before, out);
  out << "\nAfter the conversion: " << r.after.dir.string() << '\n';
  PrintFilesText(r.after, out);
  out << "\nChecks" << std::string(48, ' ') << Padded("before", 18, true)
      << Padded("after", 18, true) << '\n';
  for (const Check& c : r.checks) {
    out << "  " << Padded(c.key, 52, false) << Padded(SideText(c, c.has_before, c.before), 18, true)
        << Padded(SideText(c, c.has_after, c.after), 18, true) << "  " << Verdict(c) << '\n';
    for (const Explanation& e : c.explained)
      out << "      " << Padded(Signed(c.unit, e.difference), 14, true) << "  " << e.reason << " ("
          << RecordsText(e.records) << ")\n";
  }
  if (std::any_of(r.checks.begin(), r.checks.end(),
                  [](const Check& c) { return c.before.inexact || c.after.inexact; }))
    out << "  ~ an amount was not a whole number of cents and was rounded to cents\n";
  if (!r.notes.empty()) {
    out << "\nNotes\n";
    for (const Note& n : r.notes) out << "  " << n.text << " (" << RecordsText(n.records) << ")\n";
  }
  out << '\n';
  const long explained = r.ExplainedCount();
  if (r.ComparedCount() == 0) {
    out << "Nothing to compare: no file of the set on both sides.\n";
  } else if (r.Unbalanced() == 0) {
    out << "All " << r.ComparedCount() << " checks balance.";
    if (explained > 0)
      out << " In " << explained << " of them the totals differ by what the rules of the "
          << "conversion explain (the lines under " << (explained == 1 ? "it" : "them") << ").";
    out << '\n';
  } else {
    out << r.Unbalanced() << " of " << r.ComparedCount() << " checks do not balance.\n";
  }
  if (!r.AllRead()) out << "Some files of the set could not be read (see above).\n";
}

// The JSON report, version kReportVersion; docs/report.schema.json describes it.
void PrintJson(const ReconcileResult& r, std::ostream& stream) {
  std::string out = "{";
  StringMember(out, "format", kReportFormat);
  out += ",\"version\":" + std::to_string(kReportVersion) + ',';
  AppendHostName(out, "set", r.set_name);
  out += ",\"old\":";
  PrintFilesJson(r.before, out);
  out += ",\"new\":";
  PrintFilesJson(r.after, out);
  out += ",\"checks\":[";
  bool first = true;
  for (const Check& c : r.checks) {
    if (!first) out += ',';
    first = false;
    out += '{';
    StringMember(out, "id", CheckId(c.key));
    out += ',';
    StringMember(out, "label", c.key);
    out += ',';
    StringMember(out, "unit", UnitName(c.unit));
    out += ",\"old\":";
    AmountJson(out, c.has_before, c.before);
    out += ",\"new\":";
    AmountJson(out, c.has_after, c.after);
    if (Both(c)) out += ",\"difference\":" + CountText(c.Difference().cents);
    if (!c.Explained().overflow)
      out += ",\"explained_difference\":" + CountText(c.Explained().cents);
    out += ',';
    StringMember(out, "status", StatusName(c.status()));
    out += ",\"balanced\":";
    out += c.Balanced() ? "true" : "false";
    out += ",\"explained\":[";
    for (std::size_t i = 0; i < c.explained.size(); ++i) {
      const Explanation& e = c.explained[i];
      if (i) out += ',';
      out += '{';
      StringMember(out, "reason", e.reason);
      out += ",\"difference\":";
      AmountJson(out, true, e.difference);
      out += ',';
      RecordsJson(e.records, out);
      out += '}';
    }
    out += "]}";
  }
  out += "],\"notes\":[";
  for (std::size_t i = 0; i < r.notes.size(); ++i) {
    if (i) out += ',';
    out += '{';
    StringMember(out, "text", r.notes[i].text);
    out += ',';
    RecordsJson(r.notes[i].records, out);
    out += '}';
  }
  out += "],\"summary\":{\"checks\":" + std::to_string(r.checks.size()) +
         ",\"compared\":" + std::to_string(r.ComparedCount()) +
         ",\"absent\":" + std::to_string(r.AbsentCount()) +
         ",\"explained\":" + std::to_string(r.ExplainedCount()) +
         ",\"unbalanced\":" + std::to_string(r.Unbalanced()) + ",\"all_read\":";
  out += r.AllRead() ? "true" : "false";
  out += "},\"balanced\":";
  out += r.Balanced() ? "true" : "false";
  out += "}\n";
  stream << out;
}

void PrintCsv(const ReconcileResult& r, std::ostream& out) {
  out << "key,unit,before,after,difference,balanced,explained,status\n";
  for (const Check& c : r.checks) {
    out << CsvField(c.key) << ',' << (c.unit == Unit::Money ? "money" : "count") << ','
        << (c.has_before ? CsvValue(c.unit, c.before) : "") << ','
        << (c.has_after ? CsvValue(c.unit, c.after) : "") << ','
        << (Both(c) ? ValueText(c.unit, c.Difference()) : "") << ','
        << (c.Balanced() ? "yes" : "no") << ','
        << (c.explained.empty() ? "" : ValueText(c.unit, c.Explained())) << ','
        << StatusName(c.status()) << '\n';
  }
}

}  // namespace

void PrintReport(const ReconcileResult& result, Format format, std::ostream& out) {
  switch (format) {
    case Format::Text:
      PrintText(result, out);
      break;
    case Format::Json:
      PrintJson(result, out);
      break;
    case Format::Csv:
      PrintCsv(result, out);
      break;
  }
}

void PrintListing(const std::string& set_name, const SideReport& side, Format format,
                  std::ostream& out) {
  switch (format) {
    case Format::Text:
      out << "Data set " << set_name << " in " << side.dir.string() << '\n';
      PrintFilesText(side, out);
      break;
    case Format::Json: {
      std::string json = "{";
      StringMember(json, "format", kListingFormat);
      json += ",\"version\":" + std::to_string(kReportVersion) + ',';
      AppendHostName(json, "set", set_name);
      json += ",\"summary\":";
      PrintFilesJson(side, json);
      json += "}\n";
      out << json;
    } break;
    case Format::Csv:
      PrintFilesCsv(side, out);
      break;
  }
}

int WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      const int err = errno ? errno : EIO;
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return err;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return ec.value() ? ec.value() : EIO;
  }
  return 0;
}

int WriteReport(const ReconcileResult& result, const std::filesystem::path& dir,
                const WholeFileWriter& write) {
  for (const auto& [name, format] :
       {std::pair{kReportText, Format::Text}, std::pair{kReportJson, Format::Json}}) {
    std::ostringstream text;
    PrintReport(result, format, text);
    if (const int err = write(dir / name, text.str())) return err;
  }
  return 0;
}

std::string SummaryLine(const ReconcileResult& result, const std::filesystem::path& report) {
  const std::string n = std::to_string(result.ComparedCount());
  const std::string see = ": see " + report.string();
  if (result.ComparedCount() == 0)
    return "Nothing to compare: no file of the set on both sides" + see;
  if (const long bad = result.Unbalanced(); bad > 0)
    return std::to_string(bad) + " of " + n + " checks do not balance" + see;
  if (!result.AllRead())
    return "All " + n + " checks balance, but a file of the set could not be read" + see;
  if (const long explained = result.ExplainedCount(); explained > 0)
    return "All " + n + " checks balance, " + std::to_string(explained) +
           " of them by differences the conversion explains" + see;
  return "All " + n + " checks balance.";
}

}  // namespace orv::reconcile
