#pragma once
// What the exports share: the converted set's files found and checked, the chart of
// accounts as the ledger formats name it, and the notes of an export (what its summary
// file and standard error say).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "convert/reconcile/amount.h"
#include "tools/orvdump/export.h"
#include "tools/orvdump/export_output.h"

namespace orv::dump {

// The new files of a converted set, by extension (".GLA").
struct SetFiles {
  std::string name;
  std::filesystem::path dir;
  std::map<std::string, std::filesystem::path> by_ext;
  const std::filesystem::path* Find(const std::string& ext) const {
    const auto it = by_ext.find(ext);
    return it == by_ext.end() ? nullptr : &it->second;
  }
};

// What an export found worth telling, written into its summary file as it is found
// (so that a set of any size costs the same memory): the problems (a batch that does
// not balance, a line that could not be posted as it stands) also on standard error,
// the first kShownOnStderr of them, then their count; then the totals.
class ExportNotes {
 public:
  static constexpr int kShownOnStderr = 20;
  ExportNotes(std::ostream& err, std::FILE* summary) : err_(err), summary_(summary) {}
  void Line(const std::string& text);
  void Problem(const std::string& text);
  // Says on standard error how many problems were not shown there.
  void EndOfProblems();
  long problems() const { return problems_; }

 private:
  std::ostream& err_;
  std::FILE* summary_;
  long problems_ = 0;
};

// One account of the chart (.GLA), under the number's first record in use.
struct ChartAccount {
  std::int32_t number = 0;
  std::string name;  // in the PC character set, as the file holds it
  std::uint8_t type = 0;
  reconcile::Amount balance;  // cents
  long record = 0;
  // Further records of the same number: their names and amounts are kept in the
  // declaration, since the transactions cannot tell them apart.
  struct Other {
    std::string name;
    std::uint8_t type;
    reconcile::Amount balance;
    long record;
  };
  std::vector<Other> others;
  std::string account;  // the full ledger name, "Assets:1000-CASH-IN-BANK"
};

struct Chart {
  std::string title_1, title_2;  // record 0 (PC character set)
  std::map<std::int32_t, ChartAccount> accounts;
  long records = 0;     // data records
  long not_in_use = 0;  // STATUS not 0, left out as the new version's table does
  std::string error;    // the file could not be read
};

Chart ReadChart(const std::filesystem::path& gla);

// Writes the journal or the beancount file; false when the set could not be read.
bool WriteLedger(const SetFiles& set, const ExportRequest& request, std::FILE* out,
                 ExportNotes& notes);

// Whether the G/L line with entry number `entry` begins a new batch, after the line
// `prev` of a batch whose first line was `first` (both in the file's order). Entry
// numbers are batch x 100 + line; a batch of more than 99 lines runs into the numbers
// of the next batches, so such numbers go on with their batch while they rise.
bool StartsNewBatch(std::int32_t first, std::int32_t prev, std::int32_t entry);

// Writes the CSV files; false when a file of the set could not be read.
bool WriteCsv(const SetFiles& set, ExportOutput& output, ExportNotes& notes, std::string* error);
// The CSV files an export of this set writes.
std::vector<std::string> CsvFileNames(const SetFiles& set);

}  // namespace orv::dump
