// The CSV export: one UTF-8 file per kind of record of the converted set, a header row
// of the layout's field names (RECORD first: the record's number in its file), one row
// per live record, fields quoted as RFC 4180 has them, dates as YYYY-MM-DD and money
// as decimal text. Vendors and customers, and the A/P and A/R items, carry the old
// number beside the new one, read from the set's backup.
#include <algorithm>
#include <cstring>
#include <map>

#include "common/layout.h"
#include "convert/ap/ap_layouts.h"
#include "convert/ar/ar_layouts.h"
#include "convert/reconcile/record_stream.h"
#include "convert/safety/backup.h"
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
  return (negative ? "-" : "") + out;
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

bool WriteCsv(const SetFiles& set, ExportOutput& output, ExportNotes& notes, std::string* error) {
  std::map<const OldNumbers*, std::map<std::string, std::string>> numbers;
  std::vector<std::string> counts;
  for (const CsvKind& k : kCsvKinds) {
    const fs::path* path = set.Find(k.ext);
    if (!path) continue;
    const FileKind* kind = NewKind(k.ext);
    std::FILE* out = output.Open(k.file, error);
    if (!out) return false;
    if (k.numbers && !numbers.count(k.numbers))
      numbers[k.numbers] = PartyNumbers(set, *k.numbers, notes);
    const std::map<std::string, std::string>* old_numbers =
        k.numbers ? &numbers[k.numbers] : nullptr;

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
    std::vector<std::string> row;
    while (const std::uint8_t* r = in.Next()) {
      if (in.Number() < kind->headers) continue;
      if (!Live(rec::GetInt32(r, Field{"", 0, 4, FieldType::Int32}))) continue;
      row.clear();
      row.push_back(std::to_string(in.Number()));
      const bool paid = paid_column == columns.size() || r[columns[paid_column].offset] != 0;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const Field f{"", static_cast<std::uint16_t>(c.offset), c.width, c.type};
        if (c.type == FieldType::Date) {
          row.push_back(paid_date[i] && !paid ? "" : IsoDate(rec::GetInt32(r, f)));
        } else if (c.type == FieldType::Real6 && cents[i]) {
          const reconcile::Amount a = reconcile::CentsOfReal6(rec::GetReal6(r, f));
          row.push_back(a.inexact ? Hundredth(Real6Text(rec::GetReal6(r, f))) : CentsText(a.cents));
        } else {
          row.push_back(ColumnText(r, c));
        }
        if (i == party_column) {
          const std::string number = row.back();
          const auto it = old_numbers->find(number);
          if (it != old_numbers->end()) {
            row.push_back(it->second);
          } else {
            const std::string t = Trim(number);
            // Kept numbers are the old number as text.
            const bool numeric =
                !t.empty() && t.find_first_not_of("-0123456789") == std::string::npos;
            row.push_back(numeric ? t : "");
          }
        }
      }
      text += CsvLine(row);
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
    counts.push_back(std::string(k.file) + ": " + std::to_string(rows) + " rows from " +
                     path->filename().string());
  }
  notes.Line("");
  notes.Line("Files written:");
  for (const std::string& c : counts) notes.Line("  " + c);
  return true;
}

}  // namespace orv::dump
