#pragma once
// The files of a data set that the reconciliation adds up, before and after the
// conversion. Each kind names its extension, its side, its record layout (the
// converters' own table, never a copy), its header records and its totals; an old kind
// also names the new files that the conversion makes of it, and may read its records by
// the conversion's rules (batch heads and closings, budgets of accounts the chart does
// not hold, duplicated account numbers) to tell where a rule of the conversion changes
// a total on purpose.
//
// The tables of the kinds live next to this registry, one file per module group.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/layout.h"
#include "convert/reconcile/amount.h"

namespace orv::reconcile {

enum class Side { Old, New };
enum class Unit : std::uint8_t { Count, Money };

// A total of a file kind. The value of one record is added up over the data records
// (or read from the header record 0); totals of an old and a new kind with the same
// key are compared. A key that only one side has is shown with its file but not
// compared.
struct Total {
  const char* key;
  Unit unit;
  // The record's part of the total; records that do not count return Amount{}.
  Amount (*value)(const std::uint8_t* record, long record_no);
  bool from_header = false;  // value of the header record 0 instead of a sum
  // false: a part of nothing that makes the side hold the total (the chart holds the
  // budget amounts, 0 without a budget file); not shown with the file.
  bool listed = true;
};

// Record numbers of one file (record 0 is the file's first), the first kListed of them.
struct RecordList {
  static constexpr std::size_t kListed = 20;
  std::string file;
  std::vector<long> numbers;
  long count = 0;  // all of them, listed or not
  void Add(long n) {
    if (numbers.size() < kListed) numbers.push_back(n);
    ++count;
  }
};

// A difference that a rule of the conversion makes on purpose: after - before of the
// check `key`, with the reason and the old records it comes from.
struct Explanation {
  std::string key;
  std::string reason;
  Amount difference;
  RecordList records;
};

// Something a reader of the report should know that changes no total.
struct Note {
  std::string text;
  RecordList records;
};

// The chart of accounts as the conversion's table holds it: the numbers of the first
// kChartSlots accounts, sorted, and whether a chart was converted at all.
struct ChartAccounts {
  static constexpr std::size_t kChartSlots = 2000;
  bool present = false;
  std::vector<std::int32_t> held;    // sorted
  std::vector<std::int32_t> beyond;  // sorted: the accounts after the first kChartSlots
  bool Holds(std::int32_t account) const;
  bool Beyond(std::int32_t account) const;
};

// The old side as far as it has been read: what later files need of earlier ones (the
// chart for the budget, the payroll state for the names of the tax tables) and what
// the rules found. Files read at the same time each have a part of their own, merged
// in the order of the conversion.
class OldSet {
 public:
  ChartAccounts chart;
  std::string payroll_state;  // the state code of the old payroll configuration
  std::vector<Explanation> explanations;
  std::vector<Note> notes;

  // Adds a record to the explanation of (key, reason), creating it on first use.
  void Explain(const std::string& key, const std::string& reason, const std::string& file,
               long record, const Amount& difference);
  void AddNote(const std::string& text, const std::string& file, const std::vector<long>& records);
  // Takes over what another part of the old side found (files read apart), after what
  // this one holds.
  void Merge(OldSet&& other);
};

// Reads the data records of one old file in order, by the conversion's rules, into the
// old set.
class Rules {
 public:
  virtual ~Rules() = default;
  virtual void Record(const std::uint8_t* record, long record_no) = 0;
  virtual void End() {}
};

struct Kind {
  const char* ext;  // ".GLT"; file names are matched without regard to case
  Side side;
  const char* title;     // "G/L transactions"
  const Layout* layout;  // a layout without fields: the file's fields are not known
  int headers;           // header records in front of the data records
  std::span<const Total> totals = {};
  // File names that do not start with the set's name (the withholding tables):
  // "FEDERAL", "STATE-*" ... (a trailing * stands for any text).
  std::span<const char* const> stems = {};
  // An old kind: the new files that the conversion writes from it, as extensions of the
  // set (".GLA") or as whole names in which "$" stands for the payroll state code.
  std::span<const char* const> becomes = {};
  // An old kind: reads its records by the conversion's rules (nullptr: none needed).
  std::unique_ptr<Rules> (*rules)(OldSet& set, const std::string& file) = nullptr;
  // Its rules need the chart of accounts that the rules of the chart found, so it is
  // read after the other old files.
  bool needs_chart = false;
};

// Every kind, old and new, in the order of the conversion (the order in which the old
// side is read, so that the chart comes before the budget and the payroll configuration
// before the tax tables).
std::span<const Kind* const> AllKinds();
// The kinds of each module group (one table file each).
std::span<const Kind* const> ConfigKinds();
std::span<const Kind* const> GlKinds();
std::span<const Kind* const> ApKinds();
std::span<const Kind* const> ArKinds();
std::span<const Kind* const> PayrollKinds();
std::span<const Kind* const> EmptyFileKinds();

// The kind of a file name (without directory) of the set on one side, or nullptr.
const Kind* FindKind(Side side, std::string_view file_name, std::string_view set_name);
// The kind of a side with an extension (".GLT"), or nullptr.
const Kind* KindOf(Side side, std::string_view ext);
// The files the end of the run creates empty whatever the set holds (".GLR" ...).
std::span<const char* const> EmptyFilesOfTheRun();

// Whether a file name belongs to a kind with this extension and these stems for the set
// NAME; an empty set name matches any name with the extension.
bool NameMatches(std::string_view ext, std::span<const char* const> stems,
                 std::string_view file_name, std::string_view set_name);
bool SameText(std::string_view a, std::string_view b);  // without regard to case
std::string ExtensionOf(std::string_view file_name);    // ".GLT", or "" without a point

// Totals compared: keys that an old and a new kind share.
bool IsComparedKey(std::string_view key);

std::string SideName(Side side);  // "old" or "new"

// Small helpers for the tables.
inline Amount Money(const std::uint8_t* r, const Field& f, int i = 0) {
  return CentsOfBcd(rec::Bytes(r, f, i));
}
inline Amount Cents(const std::uint8_t* r, const Field& f, int i = 0) {
  return CentsOfReal6(rec::GetReal6(r, f, i));
}
inline Amount Units(const std::uint8_t* r, const Field& f, int i = 0) {
  return CentsOfReal6Units(rec::GetReal6(r, f, i));
}
inline Amount One(bool counts) { return Count(counts ? 1 : 0); }
inline Amount Negated(Amount a) {
  a.cents = -a.cents;
  return a;
}
// A one-byte mark of a record compared with a character.
inline bool MarkIs(const std::uint8_t* r, const Field& f, char c) {
  return rec::GetByte(r, f) == static_cast<std::uint8_t>(c);
}

// The amounts of the lines marked `side` ("D" or "C") of a new A/P or A/R transaction
// record (the same shape in both files).
Amount TransactionSide(const std::uint8_t* record, char side);
// Whether a new A/P transaction record has the fields of a payment that the conversion
// adds (never read from its text).
bool IsApPaymentRecord(const std::uint8_t* record);

}  // namespace orv::reconcile
