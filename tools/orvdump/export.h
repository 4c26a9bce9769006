#pragma once
// orvdump --export: the converted books in open formats. A plain-text double-entry
// journal that hledger and ledger read, the same books for beancount, or one CSV file
// per kind of record, written into a folder of their own; see docs/export.md.
#include <filesystem>
#include <ostream>
#include <string>

namespace orv::dump {

enum class ExportFormat { Journal, Beancount, Csv };

struct ExportRequest {
  ExportFormat format = ExportFormat::Journal;
  std::string set_name;
  std::filesystem::path set_dir = ".";
  std::filesystem::path output;
  std::string currency = "USD";
};

// The file names each format writes.
inline constexpr char kJournalFile[] = "books.journal";
inline constexpr char kBeancountFile[] = "books.beancount";
inline constexpr char kSummaryFile[] = "export-summary.txt";

// Runs the export; returns the exit status (0 done, 1 not done, 2 refused with nothing
// written). Errors and the batches that do not balance go to `err`, the files written
// to `out`.
int RunExport(const ExportRequest& request, std::ostream& out, std::ostream& err);

// Whether a commodity name suits every format: 2 to 24 characters, capital letters and
// digits (and ' . _ - inside), starting with a letter.
bool ValidCurrency(const std::string& code);

}  // namespace orv::dump
