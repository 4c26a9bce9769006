#pragma once
// The summary: for each file of a data set its record counts and totals, and for a set
// before and after its conversion the comparison of the totals that the conversion
// keeps.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tools/orvdump/amount.h"
#include "tools/orvdump/file_kind.h"
#include "tools/orvdump/output_format.h"

namespace orv::dump {

struct TotalValue {
  const Total* total;
  Amount value;
};

struct FileSummary {
  std::string file;                // the file name in its directory
  const FileKind* kind = nullptr;  // nullptr: not identified (see note)
  std::string note;                // why it is not identified, or a doubt
  std::uintmax_t size = 0;
  long records = 0;
  long header_records = 0;
  std::vector<TotalValue> totals;
};

struct DirSummary {
  std::filesystem::path dir;
  std::string error;  // the directory could not be read
  std::vector<FileSummary> files;
};

// The files of the set NAME in DIR (NAME.EXT in any case of letters, and the
// withholding tables FEDERAL.TAX, STATE-*.TAX and CITY-*.TAX), in file-name order.
DirSummary SummarizeDir(const std::filesystem::path& dir, const std::string& set_name);

struct Check {
  std::string key;
  Unit unit = Unit::Count;
  bool has_before = false, has_after = false;
  Amount before, after;
  bool Balanced() const {
    return has_before && has_after && before == after && !before.overflow && !after.overflow;
  }
};

// The compared totals: the before side's from its old files, the after side's from
// its new files, each added up over the files of its side.
std::vector<Check> Compare(const DirSummary& before, const DirSummary& after);

// Prints one directory's summary; returns false when a file could not be read.
bool PrintSummary(const std::string& set_name, const DirSummary& dir, Format format,
                  std::ostream& out);
// Prints both sides and the checks; returns true when every check balances and every
// file of the set was read.
bool PrintComparison(const std::string& set_name, const DirSummary& before, const DirSummary& after,
                     Format format, std::ostream& out);

}  // namespace orv::dump
