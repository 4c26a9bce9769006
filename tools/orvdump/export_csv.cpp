// The CSV export: one UTF-8 file per kind of record of the converted set, a header row
// of the layout's field names (RECORD first: the record's number in its file), one row
// per live record, fields quoted as RFC 4180 has them, dates as YYYY-MM-DD and money
// as decimal text. Vendors and customers, and the A/P and A/R items, carry the old
// number beside the new one, read from the set's backup.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "common/layout.h"
#include "convert/ap/ap_layouts.h"
#include "convert/ar/ar_layouts.h"
#include "convert/reconcile/record_stream.h"
#include "convert/safety/backup.h"
#include "platform/screen/cp437.h"
#include "tools/orvdump/amount.h"
#include "tools/orvdump/columns.h"
#include "tools/orvdump/export_books.h"
#include "tools/orvdump/export_text.h"
#include "tools/orvdump/output_format.h"

namespace orv::dump {

namespace fs = std::filesystem;

namespace {

using reconcile::RecordStream;

// Where a kind's party number (vendor or customer) comes from in the old files.
struct OldNumbers {
  const char* old_ext;  // the old file of the parties
  const Layout* old_layout;
  const Field* old_deleted;
  const Field* old_number;  // Int16
  const char* party_ext;    // the new file of the parties
  const Field* new_number;  // LString, in that file
};
const OldNumbers kVendors{".APV", &OldApv::kLayout,  &OldApv::DELETED, &OldApv::VENDOR_NO,
                          ".APA", &NewApa::VENDOR_NO};
const OldNumbers kCustomers{".CUS", &OldCus::kLayout,    &OldCus::DELETED, &OldCus::CUSTOMER_NO,
                            ".ARA", &NewAra::CUSTOMER_NO};

struct CsvKind {
  const char* ext;
  const char* file;
  // Fields of Real6 money in whole cents (the last part of a column's name, without
  // its [n]); the other Real6 fields are shown as the numbers they hold.
  std::vector<std::string> cents;
  const OldNumbers* numbers = nullptr;  // an OLD_... column after the party number
  const char* number_column = nullptr;
};

const CsvKind kCsvKinds[] = {
    {".GLA", "accounts.csv", {"BALANCE", "BUDGET"}},
    {".GLT", "gl-lines.csv", {"AMOUNT"}},
    {".APA", "vendors.csv", {}, &kVendors, "VENDOR_NO"},
    {".ARA", "customers.csv", {"VALUE_4"}, &kCustomers, "CUSTOMER_NO"},
    {".APT", "ap-items.csv", {"AMOUNT"}, &kVendors, "VENDOR_NO"},
    {".ART", "ar-items.csv", {"AMOUNT"}, &kCustomers, "CUSTOMER_NO"},
    {".PRA", "employees.csv", {"CENTS_VALUE", "TOTAL"}},
    {".PRT",
     "pays.csv",
     {"EARNING", "DEDUCTION", "EMPLOYER_AMOUNT", "GROSS", "TAXABLE_WAGES", "TOTAL_DEDUCTIONS",
      "NET_PAY", "SLOT_WAGES"}},
};

const FileKind* NewKind(const char* ext) {
  for (const FileKind* k : AllKinds())
    if (k->side == Side::New && SameText(k->ext, ext)) return k;
  return nullptr;
}

std::string BaseName(const std::string& column) {
  std::string s = column.substr(column.rfind('.') == std::string::npos ? 0 : column.rfind('.') + 1);
  return s.substr(0, s.find('['));
}

std::string Trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A file of the backup's copies of the old set, by extension, in any case of letters.
fs::path OldCopy(const SetFiles& set, const char* ext) {
  const fs::path old = BackupFolder(set.dir, set.name) / "old";
  std::error_code ec;
  for (fs::directory_iterator it(old, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (SameText(name, set.name + ext)) return it->path();
  }
  return {};
}

// New party number -> old number: the live old records and the new records stand in
// the same order, one for one. Empty when the backup is gone or the counts differ.
std::map<std::string, std::string> PartyNumbers(const SetFiles& set, const OldNumbers& n,
                                                ExportNotes& notes) {
  std::map<std::string, std::string> out;
  const fs::path* party = set.Find(n.party_ext);
  const fs::path old = OldCopy(set, n.old_ext);
  if (!party) return out;
  if (old.empty()) {
    notes.Line("  The backup holds no " + set.name + n.old_ext +
               ": the old numbers of alphabetic numbers are left empty");
    return out;
  }
  std::vector<std::string> olds;
  RecordStream in(old, n.old_layout->size);
  while (const std::uint8_t* r = in.Next())
    if (in.Number() >= 1 && rec::GetInt16(r, *n.old_deleted) == 0)
      olds.push_back(std::to_string(rec::GetInt16(r, *n.old_number)));
  std::vector<std::string> news;
  const FileKind* kind = NewKind(n.party_ext);
  RecordStream nin(*party, kind->layout->size);
  while (const std::uint8_t* r = nin.Next())
    if (nin.Number() >= 1) news.push_back(rec::GetText(r, *n.new_number));
  if (olds.size() != news.size()) {
    notes.Problem(set.name + n.old_ext + " of the backup holds " + std::to_string(olds.size()) +
                  " live records and " + set.name + n.party_ext + " " +
                  std::to_string(news.size()) + ": the old numbers are left empty");
    return {};
  }
  for (std::size_t i = 0; i < news.size(); ++i) out.emplace(news[i], olds[i]);
  return out;
}

// A decimal text divided by 100: "-12345.6" -> "-123.456", "5" -> "0.05".
std::string Hundredth(std::string s) {
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  std::size_t point = s.find('.');
  if (point == std::string::npos) point = s.size();
  std::string digits = s.substr(0, point) + (point < s.size() ? s.substr(point + 1) : "");
  long shifted = static_cast<long>(point) - 2;
  while (shifted <= 0) {
    digits.insert(digits.begin(), '0');
    ++shifted;
  }
  std::string out = digits.substr(0, static_cast<std::size_t>(shifted)) + "." +
                    digits.substr(static_cast<std::size_t>(shifted));
  while (out.back() == '0' && out.size() - out.find('.') > 3) out.pop_back();
  while (out.size() - out.find('.') < 3) out += '0';
  return negative ? out.insert(0, 1, '-') : out;
}

void AppendNumber(std::string& out, std::int64_t n) {
  char b[24];
  const auto r = std::to_chars(b, b + sizeof b, n);
  out.append(b, r.ptr);
}

// An LString's characters in the record (the length byte clamped to the field).
std::string_view TextIn(const std::uint8_t* r, const Field& f) {
  const std::size_t n = std::min<std::size_t>(r[f.offset], f.width - 1u);
  return std::string_view(reinterpret_cast<const char*>(r + f.offset + 1), n);
}

// A text of the PC character set as a CSV field in UTF-8, quoted when it holds a comma,
// a quote or a line break, or a blank at either end (`scratch` is for the UTF-8 text).
void AppendCsvText(std::string& out, std::string_view cp437, std::string* scratch) {
  bool plain = true;
  for (const char ch : cp437) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c < 0x20 || c >= 0x7F || c == ',' || c == '"') {
      plain = false;
      break;
    }
  }
  if (plain && (cp437.empty() || (cp437.front() != ' ' && cp437.back() != ' '))) {
    out += cp437;
    return;
  }
  *scratch = Cp437ToUtf8(cp437);
  out += CsvField(*scratch);
}

bool Live(std::int32_t status) { return status == 0 || status == 9; }

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    line += CsvField(fields[i]);
  }
  return line + "\r\n";
}

}  // namespace

std::vector<std::string> CsvFileNames(const SetFiles& set) {
  std::vector<std::string> names;
  for (const CsvKind& k : kCsvKinds)
    if (set.Find(k.ext)) names.push_back(k.file);
  return names;
}

namespace {

// Writes one kind's CSV file from its new file: the header row, then a row per live
// record. False, with *error, when the file could not be read.
bool WriteOneCsv(const CsvKind& k, const fs::path* path, std::FILE* out,
                 const std::map<std::string, std::string>* old_numbers, long* row_count,
                 std::string* error) {
  const FileKind* kind = NewKind(k.ext);
  const std::vector<Column> columns = ColumnsOf(*kind, *kind->layout);
  std::vector<std::string> header{"RECORD"};
  std::size_t party_column = columns.size();
  std::vector<bool> cents(columns.size()), paid_date(columns.size());
  std::size_t paid_column = columns.size();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    header.push_back(columns[i].name);
    const std::string base = BaseName(columns[i].name);
    cents[i] = std::find(k.cents.begin(), k.cents.end(), base) != k.cents.end();
    if (k.number_column && columns[i].name == k.number_column) {
      party_column = i;
      header.push_back(std::string("OLD_") + k.number_column);
    }
    if (std::strcmp(kind->ext, ".PRT") == 0 && columns[i].name == "PAID") paid_column = i;
    paid_date[i] = std::strcmp(kind->ext, ".PRT") == 0 && columns[i].name == "PAID_DATE";
  }
  std::string text = CsvLine(header);
  long rows = 0;
  RecordStream in(*path, kind->layout->size);
  std::string value;
  DayNumber cached_day = kNoDate;
  std::string cached_date;
  while (const std::uint8_t* r = in.Next()) {
    if (in.Number() < kind->headers) continue;
    if (!Live(rec::GetInt32(r, Field{"", 0, 4, FieldType::Int32}))) continue;
    AppendNumber(text, in.Number());
    const bool paid = paid_column == columns.size() || r[columns[paid_column].offset] != 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const Column& c = columns[i];
      const Field f{"", static_cast<std::uint16_t>(c.offset), c.width, c.type};
      text += ',';
      value.clear();
      switch (c.type) {
        case FieldType::Date: {
          const DayNumber day = rec::GetInt32(r, f);
          if (paid_date[i] && !paid) break;
          if (day != cached_day) {
            cached_day = day;
            cached_date = IsoDate(day);
          }
          text += cached_date;
          break;
        }
        case FieldType::Real6: {
          const Real6 v = rec::GetReal6(r, f);
          const reconcile::Amount a = reconcile::CentsOfReal6(v);
          if (cents[i] && a.inexact)
            text += Hundredth(Real6Text(v));
          else if (cents[i])
            AppendCents(text, a.cents);
          else if (!a.inexact)  // a whole number
            AppendNumber(text, static_cast<std::int64_t>(a.cents));
          else
            text += Real6Text(v);
          break;
        }
        case FieldType::Int32:
          AppendNumber(text, rec::GetInt32(r, f));
          break;
        case FieldType::Byte:
          AppendNumber(text, r[c.offset]);
          break;
        case FieldType::LString:
          if (c.text_room == 0) {
            AppendCsvText(text, TextIn(r, f), &value);
            break;
          }
          [[fallthrough]];
        default:
          value = ColumnText(r, c);
          text += CsvField(value);
          break;
      }
      if (i == party_column) {
        const std::string number(TextIn(r, f));
        const auto it = old_numbers->find(number);
        text += ',';
        if (it != old_numbers->end()) {
          text += it->second;
        } else {
          const std::string t = Trim(number);
          // Kept numbers are the old number as text.
          const bool numeric =
              !t.empty() && t.find_first_not_of("-0123456789") == std::string::npos;
          if (numeric) text += t;
        }
      }
    }
    text += "\r\n";
    ++rows;
    if (text.size() > (1 << 16)) {
      std::fwrite(text.data(), 1, text.size(), out);
      text.clear();
    }
  }
  std::fwrite(text.data(), 1, text.size(), out);
  if (in.Error()) {
    *error = "cannot read " + path->string();
    return false;
  }
  *row_count = rows;
  return true;
}

// Sets larger than this are written on a thread per file.
constexpr std::uintmax_t kThreadedBytes = 8u << 20;

}  // namespace

bool WriteCsv(const SetFiles& set, ExportOutput& output, ExportNotes& notes, std::string* error) {
  struct Job {
    const CsvKind* kind = nullptr;
    const fs::path* path = nullptr;
    std::FILE* out = nullptr;
    const std::map<std::string, std::string>* old_numbers = nullptr;
    long rows = 0;
    std::string error;
    bool ok = false;
  };
  std::map<const OldNumbers*, std::map<std::string, std::string>> numbers;
  std::vector<Job> jobs;
  std::uintmax_t bytes = 0;
  for (const CsvKind& k : kCsvKinds) {
    const fs::path* path = set.Find(k.ext);
    if (!path) continue;
    std::FILE* out = output.Open(k.file, error);
    if (!out) return false;
    if (k.numbers && !numbers.count(k.numbers))
      numbers[k.numbers] = PartyNumbers(set, *k.numbers, notes);
    Job job;
    job.kind = &k;
    job.path = path;
    job.out = out;
    if (k.numbers) job.old_numbers = &numbers[k.numbers];
    jobs.push_back(std::move(job));
    std::error_code ec;
    bytes += fs::file_size(*path, ec);
  }
  auto run = [](Job& j) {
    j.ok = WriteOneCsv(*j.kind, j.path, j.out, j.old_numbers, &j.rows, &j.error);
  };
  if (bytes > kThreadedBytes) {
    std::vector<std::thread> threads;
    for (Job& j : jobs) threads.emplace_back(run, std::ref(j));
    for (std::thread& t : threads) t.join();
  } else {
    for (Job& j : jobs) run(j);
  }
  notes.Line("");
  notes.Line("Files written:");
  for (const Job& j : jobs) {
    if (!j.ok) {
      *error = j.error;
      return false;
    }
    notes.Line("  " + std::string(j.kind->file) + ": " + std::to_string(j.rows) + " rows from " +
               j.path->filename().string());
  }
  return true;
}

}  // namespace orv::dump
