#pragma once
// orvdump's summary: the files of a set in one directory with their counts and totals
// (old and new files alike, each told apart by its records), or a set before and after
// its conversion with the checks of the reconciliation report.
#include <filesystem>
#include <ostream>
#include <string>

#include "tools/orvdump/output_format.h"

namespace orv::dump {

// Prints one directory's summary; returns false when a file could not be read.
bool PrintSummary(const std::string& set_name, const std::filesystem::path& dir, Format format,
                  std::ostream& out);
// Prints both sides and the checks; returns true when every check balances (or differs
// only by what the conversion's rules explain) and every file of the set was read.
bool PrintComparison(const std::string& set_name, const std::filesystem::path& before,
                     const std::filesystem::path& after, Format format, std::ostream& out);
// The same comparison as the page the conversion writes as report.html.
bool PrintComparisonPage(const std::string& set_name, const std::filesystem::path& before,
                         const std::filesystem::path& after, std::ostream& out);

}  // namespace orv::dump
