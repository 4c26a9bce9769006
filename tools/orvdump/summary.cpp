/*
 * Connects orvdump's summary modes to the reconciliation code, which does the totalling and the
 * printing. For one directory, each file of the set is identified, read as the kind found and
 * added to a listing; a comparison hands both directories to ReconcileCopies and prints its
 * result. The returned bools become the program's exit status.
 */
#include "tools/orvdump/summary.h"

#include <vector>

#include "convert/reconcile/reconcile.h"
#include "convert/reconcile/report.h"
#include "tools/orvdump/identify.h"

namespace orv::dump {

namespace {

// A file of the set, identified by its records and totalled as that kind.
reconcile::FileReport SummarizeFile(const std::filesystem::path& path,
                                    const std::string& set_name) {
  reconcile::FileReport f;
  f.name = path.filename().string();
  IdentifyOptions options;
  options.set_name = set_name;
  // The name alone rules such a file out, so it gets a note without being opened and is not marked
  // as a problem.
  if (Candidates(f.name, options).empty()) {
    f.note = "no layout is known for this file";
    return f;
  }
  const Identification id = IdentifyFile(path, options);
  const reconcile::Kind* kind = id.kind ? reconcile::KindOf(id.kind->side, id.kind->ext) : nullptr;
  if (!kind) {
    f.note = id.error;
    f.problem = true;
    return f;
  }
  // This replaces the whole report, so the identification's warning can be added only afterwards,
  // and only where reading left no note.
  f = reconcile::ReadFile(path, *kind, nullptr);
  if (f.note.empty()) f.note = id.warning;
  return f;
}

}  // namespace

bool PrintSummary(const std::string& set_name, const std::filesystem::path& dir, Format format,
                  std::ostream& out) {
  reconcile::SideReport side;
  side.dir = dir;
  std::vector<std::string> names;
  if (reconcile::SetFilesIn(dir, set_name, &names, &side.error))
    for (const std::string& name : names) side.files.push_back(SummarizeFile(dir / name, set_name));
  reconcile::PrintListing(set_name, side, format, out);
  // Evaluated after printing, so the listing appears even when a file could not be read.
  return side.AllRead();
}

bool PrintComparison(const std::string& set_name, const std::filesystem::path& before,
                     const std::filesystem::path& after, Format format, std::ostream& out) {
  const reconcile::ReconcileResult r = reconcile::ReconcileCopies(before, after, set_name);
  reconcile::PrintReport(r, format, out);
  return r.Balanced();
}

bool PrintComparisonPage(const std::string& set_name, const std::filesystem::path& before,
                         const std::filesystem::path& after, std::ostream& out) {
  const reconcile::ReconcileResult r = reconcile::ReconcileCopies(before, after, set_name);
  reconcile::PrintHtml(r, out);
  return r.Balanced();
}

}  // namespace orv::dump
