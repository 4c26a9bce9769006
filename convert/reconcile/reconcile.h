#pragma once
// The reconciliation of a conversion: the totals of a data set's old files against
// those of the new files that the conversion wrote, check by check.
//
// The old side is read by the conversion's documented rules in code of its own (never
// through the converters): which records convert, where batches start and end, which
// paid batches get a payment, which budgets reach an account. Where a rule changes a
// total on purpose, the check shows the difference as explained, with its reason and
// the old records it comes from; a check balances when its totals agree or differ by
// exactly what is explained. The new side counts only the files the run wrote, so that
// a tax table of another state, left in the directory by an earlier run, counts for
// nothing.
//
// Every file is read once, record by record, through a buffer of fixed size; a large new
// file in parts, each on a thread of its own.
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "convert/reconcile/file_kinds.h"
#include "convert/reconcile/proof.h"

namespace orv::reconcile {

struct FileTotal {
  const Total* total;
  Amount value;
};

// One file as the report lists it.
struct FileReport {
  std::string name;            // the file name in its directory
  const Kind* kind = nullptr;  // nullptr: no layout is known for it
  bool counted = false;        // its totals count on its side
  std::string not_counted;     // why a file with a kind is listed but not counted
  std::string note;            // a doubt (trailing bytes), or why it could not be read
  bool problem = false;        // a file that should count could not be read
  std::uintmax_t size = 0;
  long records = 0;
  long header_records = 0;
  std::vector<FileTotal> totals;
};

struct SideReport {
  std::filesystem::path dir;
  std::string error;  // the directory could not be read
  std::vector<FileReport> files;
  bool AllRead() const;
};

enum class Status {
  Balanced,   // the totals agree and no rule changes them
  Explained,  // the totals differ by exactly what the rules of the conversion explain
  Differs,    // they differ otherwise
  Missing,    // one side has no file with this total
  Absent,     // neither side has a file with it: nothing to compare, nothing lost
};

// The identifier of a check or total in the JSON report, made from its label: lower
// case, "G/L", "A/P" and "A/R" as gl, ap and ar, every other run of signs one "_"
// ("G/L debits" is gl_debits).
std::string CheckId(std::string_view label);

struct Check {
  std::string key;
  Unit unit = Unit::Count;
  bool has_before = false, has_after = false;
  Amount before, after;
  std::vector<Explanation> explained;

  Amount Explained() const;    // the sum of the explained differences
  Amount Difference() const;   // after - before
  Amount Unexplained() const;  // after - before - explained
  Status status() const;
  bool Balanced() const {
    const Status s = status();
    return s == Status::Balanced || s == Status::Explained || s == Status::Absent;
  }
};

struct ReconcileResult {
  std::string set_name;
  SideReport before, after;
  std::vector<Check> checks;
  std::vector<Note> notes;  // what a reader should know that changes no total
  Proof proof;              // every account, party and record accounted for

  bool AllRead() const { return before.AllRead() && after.AllRead(); }
  long Unbalanced() const;      // checks that neither balance nor are explained
  long ExplainedCount() const;  // checks that balance by explained differences
  long AbsentCount() const;     // checks that neither side has a file for
  long ComparedCount() const { return static_cast<long>(checks.size()) - AbsentCount(); }
  // Every check balances (or is explained), every account, party and record is
  // accounted for, every file of the set was read, and there was something to compare.
  bool Balanced() const {
    return Unbalanced() == 0 && proof.Balanced() && AllRead() && ComparedCount() > 0;
  }
};

// The conversion run's report: the old files of the set NAME from `old_dir` (the
// backup, holding them under their original names) against the files of `set_dir`
// whose host names are in `written` (the files this run wrote; others of the set in
// `set_dir` are listed as not counted). The same as
// Assemble(ReadOldSide(old_dir, NAME), ReadNewSideOfRun(set_dir, NAME, written)), the
// steps a run takes apart so that the old side is read while the converters work.
ReconcileResult Reconcile(const std::filesystem::path& old_dir,
                          const std::filesystem::path& set_dir, const std::string& set_name,
                          const std::vector<std::string>& written);

// The old side of a reconciliation: the old files as listed and what their rules found.
struct OldSide {
  std::string set_name;
  SideReport report;
  OldSet set;
};

// Reads the old files of the set NAME in `dir`. A stop asked for through `stop` ends
// the reading within a few records of each file; what it gives then is incomplete and
// must not be reported.
OldSide ReadOldSide(const std::filesystem::path& dir, const std::string& set_name,
                    std::stop_token stop = {});
// The new side of a conversion run: the files of `set_dir` whose host names are in
// `written`, and the other files of the set there, listed as not counted. A file of at
// least two parts of kPartBytes is read in such parts at the same time (at most
// kMostParts of them), and reported exactly as one reading of it from its first record
// to its last would report it.
inline constexpr std::uintmax_t kPartBytes = 2 * 1024 * 1024;
inline constexpr long kMostParts = 16;
SideReport ReadNewSideOfRun(const std::filesystem::path& set_dir, const std::string& set_name,
                            const std::vector<std::string>& written);
// The checks of the old side against the new.
// With `ahead`, the ledgers' groups of the proof proven ahead are taken from it where they
// were proven on the same files (see Prove).
ReconcileResult Assemble(OldSide old, SideReport after, ProvenAhead* ahead = nullptr);

// A copy of the set made before the conversion against the converted set: the new side
// counts the files that the conversion writes from the old files found (the new file
// of each, the tax tables of the old configuration's state, the empty files of the end
// of the run).
ReconcileResult ReconcileCopies(const std::filesystem::path& before_dir,
                                const std::filesystem::path& after_dir,
                                const std::string& set_name);

// The names of the files the conversion writes from the old side read into `set`.
std::vector<std::string> FilesTheConversionWrites(const SideReport& old_side, const OldSet& set,
                                                  const std::string& set_name);

// One file of a known kind, read once; on the old side its rules go into `set` when
// it is given. A stop asked for through `stop` ends the reading early, with the file
// marked as not read to its end.
FileReport ReadFile(const std::filesystem::path& path, const Kind& kind, OldSet* set,
                    std::stop_token stop = {});

// The names of the set's files in a directory (NAME.EXT in any case of letters, and the
// withholding tables FEDERAL.TAX, STATE-*.TAX and CITY-*.TAX), sorted; false with
// `error` set when the directory cannot be read.
bool SetFilesIn(const std::filesystem::path& dir, const std::string& set_name,
                std::vector<std::string>* names, std::string* error);

}  // namespace orv::reconcile
