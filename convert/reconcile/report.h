#pragma once
// The reconciliation report: as text for people, as JSON for programs (`checks` with
// `key`, `before`, `after`, `balanced`, and `balanced` for the whole), as CSV for a
// spreadsheet; written into the backup folder at fixed names; and its one-line summary.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "convert/reconcile/form_text.h"
#include "convert/reconcile/output_format.h"
#include "convert/reconcile/reconcile.h"

namespace orv {
struct HostTrace;
}

namespace orv::reconcile {

inline constexpr char kReportText[] = "report.txt";
inline constexpr char kReportJson[] = "report.json";
inline constexpr char kReportHtml[] = "report.html";
// The JSON report names its form and version; a change that a reader of an earlier
// version could misread takes a new version (docs/report.schema.json).
inline constexpr char kReportFormat[] = "orv-reconciliation";
inline constexpr char kListingFormat[] = "orv-listing";
inline constexpr int kReportVersion = 1;

// Both sides, the checks (each with its explained differences) and the notes.
void PrintReport(const ReconcileResult& result, Format format, std::ostream& out);

// A party's amount as the report writes it for people: money and values with two
// decimals, counts as whole numbers.
std::string PartyValue(PartyUnit unit, __int128 value);

// The report as one self-contained page for a browser.
void PrintHtml(const ReconcileResult& result, std::ostream& out);
std::string HtmlReport(const ReconcileResult& result);
void MakeHtml(const ReconcileResult& result, FormText& form);
// The JSON report (report.json).
std::string JsonReport(const ReconcileResult& result);
void MakeJson(const ReconcileResult& result, FormText& form);

// One directory's files of the set with their kinds, records and totals, old and new
// files alike (orvdump's summary of one directory).
void PrintListing(const std::string& set_name, const SideReport& side, Format format,
                  std::ostream& out);

// The plain writing of a whole file: a hidden file beside the name, renamed over it, so
// that the name holds either the old or the new bytes; not flushed to the disk. 0, or the
// errno of the step that failed.
int WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// How the report's files are written: the trace of the host's steps, and whether each
// file is flushed to the disk before it is renamed into place (the folder is left to the
// caller, which flushes it once for all of them).
// With `at_once` (and no trace) the three forms are made at the same time, each on a
// thread of its own: for a large set's report, where that saves more than the threads
// cost.
struct ReportFiles {
  HostTrace* trace = nullptr;
  bool flush = false;
  bool at_once = false;
};

// Writes the report as `report.txt`, `report.json` and `report.html` into `dir`; 0, or
// the errno of the first file that failed.
int WriteReport(const ReconcileResult& result, const std::filesystem::path& dir,
                const ReportFiles& how = {});

// "All 37 checks balance." or "3 of 37 checks do not balance: see <report>", for the
// line after the run.
std::string SummaryLine(const ReconcileResult& result, const std::filesystem::path& report);

}  // namespace orv::reconcile
