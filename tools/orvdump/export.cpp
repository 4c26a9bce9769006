// orvdump --export: finds and checks the converted set, checks the output folder, and
// hands the set to the writer of the format.
#include "tools/orvdump/export.h"

#include <cctype>

#include "convert/reconcile/reconcile.h"
#include "convert/reconcile/record_stream.h"
#include "convert/safety/backup.h"
#include "tools/orvdump/export_books.h"
#include "tools/orvdump/identify.h"

namespace orv::dump {

namespace fs = std::filesystem;

namespace {

// Old files that a converted set keeps: the budget, which the new version goes on
// reading where it stands.
bool KeptOldFile(const std::string& ext) { return SameText(ext, ".BUD"); }

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// letters outside ASCII can have where char is signed. FindSet keys by_ext with the result, so
// ".gla" and ".GLA" meet under one key.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A file's kind told from its size and its first records (the whole file is read by the
// export itself): enough to tell the old version's files from the new ones.
constexpr long kRecordsLookedAt = 64;
// IdentifyRecords asks for the records by record size, and the callback opens the file for that
// size and stops when the visitor returns false or the 64 records are used up. A file size that
// cannot be read is passed on as 0 instead of failing here.
Identification IdentifyByItsStart(const fs::path& path, const IdentifyOptions& options) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  return IdentifyRecords(
      path.filename().string(), ec ? 0 : size,
      [&](std::size_t record_size, const RecordVisitor& visit) {
        reconcile::RecordStream in(path, record_size, 0, kRecordsLookedAt);
        while (const std::uint8_t* r = in.Next())
          if (!visit(in.Number(), r)) return;
      },
      options);
}

// The set's new files; "" or why the set cannot be exported (not converted, or only
// in part).
std::string FindSet(const ExportRequest& request, SetFiles* set) {
  // The set is filled while the files are gone through, so after a non-empty answer it may hold
  // only some of them and must not be used.
  set->name = request.set_name;
  set->dir = request.set_dir;
  std::error_code ec;
  if (!fs::is_directory(request.set_dir, ec))
    return "the folder " + request.set_dir.string() + " of the set does not exist";
  // An unfinished or unreadable state ends the search before the files are looked at. The other
  // states go on, and kDone later settles the files that fit both layouts.
  const StateRecord state = ReadState(BackupFolder(request.set_dir, request.set_name));
  if (state.state == SetState::kInProgress)
    return "the conversion of " + request.set_name +
           " has not finished (its backup folder says \"in progress\"): run convert on the set "
           "again to finish it, then export";
  if (state.state == SetState::kUnreadable)
    return "the state of the set's backup folder cannot be read, so whether the conversion of " +
           request.set_name + " finished is not known; nothing was exported";
  std::vector<std::string> names;
  std::string error;
  if (!reconcile::SetFilesIn(request.set_dir, request.set_name, &names, &error)) return error;
  std::vector<std::string> old_files, unclear;
  for (const std::string& name : names) {
    const std::string ext = Upper(ExtensionOf(name));
    if (ext == ".TAX") continue;  // the withholding tables are not exported
    // An .OLD file counts as one of the old version by its extension alone, without a look at its
    // records, and a single one is enough to refuse the set.
    if (ext == ".OLD") {
      old_files.push_back(name);
      continue;
    }
    const fs::path path = request.set_dir / name;
    // Whether the file suits the new and the old version's layout of its name, and why
    // not where it suits neither.
    std::string why_not;
    // True needs a kind found without a warning. A name with no candidate on that side gives false
    // and no reason. The first reason is kept, and New is tried before Old, so the new layout's
    // reason wins when neither fits.
    auto suits = [&](Side side) {
      IdentifyOptions options;
      options.set_name = request.set_name;
      options.side = side;
      if (Candidates(name, options).empty()) return false;
      const Identification id = IdentifyByItsStart(path, options);
      if (id.kind && id.warning.empty()) return true;
      if (why_not.empty()) why_not = id.kind ? id.warning : id.error;
      return false;
    };
    const bool is_new = suits(Side::New);
    const bool is_old = suits(Side::Old);
    // After a finished conversion a file that fits both layouts goes on to the next branch and is
    // exported as a new one.
    if (is_new && is_old && state.state != SetState::kDone) {
      // Both layouts fit its records: only a finished conversion here says which.
      unclear.push_back(name +
                        " fits both the old and the new layout, and no finished "
                        "conversion of the set says which it is");
    } else if (is_new) {
      // On a file system that tells case apart, BOOKS.GLA and books.gla would claim the same key.
      // emplace keeps the first and leaves added false, which refuses the set instead of choosing
      // between them.
      if (const auto [it, added] = set->by_ext.emplace(ext, path); !added)
        return "the set has two files " + it->second.filename().string() + " and " + name +
               ", names that differ only in the case of their letters: keep one";
    } else if (is_old) {
      // The budget is passed over in silence: it neither enters the set nor makes it count as
      // unconverted.
      if (!KeptOldFile(ext)) old_files.push_back(name);
    } else if (!why_not.empty()) {
      // Only a file with a candidate layout that its records do not suit gets here. A name that no
      // layout claims leaves why_not empty and is ignored.
      unclear.push_back(why_not);
    }
  }
  // Old files are answered before unclear ones. If by_ext already holds something, the message
  // says the set is not converted "completely".
  if (!old_files.empty()) {
    std::string why = "the set " + request.set_name + " in " + request.set_dir.string() +
                      " is not converted" + (set->by_ext.empty() ? "" : " completely") +
                      ": it holds files of the old version:";
    for (const std::string& n : old_files) why += " " + n;
    return why + "; convert it first (convert --set " + request.set_name + " DIR)";
  }
  if (!unclear.empty()) {
    std::string why = "files of the set " + request.set_name +
                      " cannot be read as the new "
                      "version's files, so the books would not be whole:";
    for (const std::string& u : unclear) why += "\n  " + u;
    return why;
  }
  if (set->by_ext.empty())
    return "no file of a converted set " + request.set_name + " is in " + request.set_dir.string();
  return "";
}

}  // namespace

void ExportNotes::Line(const std::string& text) {
  std::fputs(text.c_str(), summary_);
  std::fputc('\n', summary_);
}

// The count goes up before the test, so the twentieth problem is the last one shown on standard
// error, while the summary gets each of them.
void ExportNotes::Problem(const std::string& text) {
  ++problems_;
  if (problems_ <= kShownOnStderr) err_ << "orvdump: " << text << "\n";
  Line("  " + text);
}

// With 25 problems this prints "... and 5 more"; with 20 or fewer it prints nothing. It belongs
// after the last Problem call, since the count must be final.
void ExportNotes::EndOfProblems() {
  if (problems_ > kShownOnStderr)
    err_ << "orvdump: ... and " << problems_ - kShownOnStderr << " more, all listed in "
         << kSummaryFile << "\n";
}

bool ValidCurrency(const std::string& code) {
  // The size is tested first, so code[0] and back() are read only from a string that has
  // characters.
  if (code.size() < 2 || code.size() > 24 || !std::isupper(static_cast<unsigned char>(code[0])))
    return false;
  const char last = code.back();
  if (!std::isupper(static_cast<unsigned char>(last)) &&
      !std::isdigit(static_cast<unsigned char>(last)))
    return false;
  // Marks pass here but not at the ends, which were tested above: "US.D-2" is accepted, "USD." and
  // "2USD" are not.
  for (const char c : code)
    if (!std::isupper(static_cast<unsigned char>(c)) &&
        !std::isdigit(static_cast<unsigned char>(c)) && c != '\'' && c != '.' && c != '_' &&
        c != '-')
      return false;
  return true;
}

// The checks that refuse with 2 come before Prepare; from Prepare on, a failure returns 1. Commit
// is reached only when the writer has succeeded.
int RunExport(const ExportRequest& request, std::ostream& out, std::ostream& err) {
  SetFiles set;
  if (const std::string why = FindSet(request, &set); !why.empty()) {
    err << "orvdump: " << why << "\n";
    return 2;
  }
  const bool ledger = request.format != ExportFormat::Csv;
  // WriteLedger uses the .GLA path without a test for null, so this check must stay ahead of it.
  if (ledger && !set.Find(".GLA")) {
    err << "orvdump: the set " << request.set_name << " has no chart of accounts ("
        << request.set_name << ".GLA): there are no books to export as a ledger; --export csv "
        << "writes what it holds\n";
    return 2;
  }
  std::vector<std::string> names;
  if (request.format == ExportFormat::Journal) names = {kJournalFile};
  if (request.format == ExportFormat::Beancount) names = {kBeancountFile};
  if (request.format == ExportFormat::Csv) names = CsvFileNames(set);
  // The summary goes last because the ledger branch takes names.front() as the name of its books
  // file.
  names.push_back(kSummaryFile);

  ExportOutput output;
  if (const std::string why = output.Check(request.output, names, request.set_dir,
                                           BackupFolder(request.set_dir, request.set_name));
      !why.empty()) {
    err << "orvdump: " << why << "\n";
    return 2;
  }
  if (const std::string why = output.Prepare(); !why.empty()) {
    err << "orvdump: " << why << "\n";
    return 1;
  }
  std::string error;
  std::FILE* summary = output.Open(kSummaryFile, &error);
  if (!summary) {
    err << "orvdump: " << error << "\n";
    return 1;
  }
  // The names are indexed by the enum's value and must keep the order of ExportFormat.
  static const char* const kFormatNames[] = {"journal", "beancount", "csv"};
  std::fprintf(summary, "Export of the data set %s in %s as %s\n", request.set_name.c_str(),
               fs::absolute(request.set_dir).lexically_normal().string().c_str(),
               kFormatNames[static_cast<int>(request.format)]);
  std::fprintf(summary, "Files:");
  for (const std::string& n : names)
    if (n != kSummaryFile) std::fprintf(summary, " %s", n.c_str());
  // This heading must be written before the writer runs, because ExportNotes adds each problem to
  // the summary as it is found.
  std::fprintf(summary, "\n\nProblems, in the order found (the totals follow):\n");
  ExportNotes notes(err, summary);
  bool ok = false;
  if (ledger) {
    std::FILE* file = output.Open(names.front(), &error);
    if (!file) {
      err << "orvdump: " << error << "\n";
      return 1;
    }
    // A ledger that cannot be written has its reason reported through notes, so there is no error
    // text to print here, unlike the CSV branch.
    ok = WriteLedger(set, request, file, notes);
  } else {
    ok = WriteCsv(set, output, notes, &error);
    if (!ok && !error.empty()) err << "orvdump: " << error << "\n";
  }
  notes.EndOfProblems();
  if (!ok) return 1;
  if (const std::string why = output.Commit(); !why.empty()) {
    err << "orvdump: " << why << "\n";
    return 1;
  }
  out << "Exported " << request.set_name << " into " << request.output.string() << ":";
  for (const std::string& n : names) out << " " << n;
  out << "\n";
  // Problems do not change the exit status: an export with unbalanced batches still returns 0 and
  // points to the summary.
  if (notes.problems() > 0)
    out << notes.problems() << (notes.problems() == 1 ? " problem" : " problems")
        << " found, each listed in " << (request.output / kSummaryFile).string()
        << (ledger ? " (a batch that does not balance is balanced against "
                     "Equity:Conversion-Differences)"
                   : "")
        << "\n";
  return 0;
}

}  // namespace orv::dump
