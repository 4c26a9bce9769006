#include "convert/batch/find_sets.h"

#include <algorithm>
#include <map>
#include <set>

#include "convert/reconcile/file_kinds.h"
#include "convert/reconcile/report.h"
#include "convert/safety/backup.h"
#include "convert/safety/new_files.h"
#include "convert/safety/safe_run.h"
#include "convert/safety/set_files.h"
#include "platform/dos/host_files.h"

namespace orv::batch {

namespace fs = std::filesystem;

namespace {

// The base name of a file of a set's old kinds ("ACME" of "acme.glt"), or "".
std::string OldSetFileStem(const std::string& file_name) {
  if (IsSharedFileName(file_name)) return {};
  if (reconcile::FindKind(reconcile::Side::Old, file_name, "") == nullptr) return {};
  return file_name.substr(0, file_name.size() - reconcile::ExtensionOf(file_name).size());
}

// The suffix counts anywhere in the name, so "ACME.orv-backup.1" is kept out of the walk too,
// though BackupFolderStem finds no set in it.
bool IsBackupFolderName(const std::string& name) {
  return name.find(kBackupSuffix) != std::string::npos;
}

// The set a backup folder belongs to ("ACME" of "ACME.orv-backup"), or "".
std::string BackupFolderStem(const std::string& name) {
  const std::size_t n = name.size(), s = kBackupSuffix.size();
  // A name that is only the suffix gives no set; the length test also keeps the unsigned n - s
  // from wrapping.
  if (n <= s || name.compare(n - s, s, kBackupSuffix) != 0) return {};
  return name.substr(0, n - s);
}

// The sets of one directory (upper-cased name -> the spelling that sorts first), and
// its subfolders to look into.
void ReadDirectory(const fs::path& dir, std::map<std::string, std::string>* sets,
                   std::vector<fs::path>* subfolders, std::vector<UnreadableFolder>* unreadable) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    std::error_code sec;
    const fs::file_status st = it->symlink_status(sec);
    std::string stem;
    if (fs::is_directory(st)) {
      // Backup folders hold copies of old files: never sets of their own.
      if (!IsBackupFolderName(n)) {
        subfolders->push_back(it->path());
        continue;
      }
      stem = BackupFolderStem(n);
    } else {
      stem = OldSetFileStem(n);
    }
    if (stem.empty()) continue;
    auto [pos, added] = sets->emplace(DosUpper(stem), stem);
    if (!added && stem < pos->second) pos->second = stem;
  }
  if (ec) unreadable->push_back({dir, ec.message()});
}

}  // namespace

std::optional<bool> ReportBalanced(std::string_view json) {
  // A scan of the top-level object's keys: strings skipped whole, nesting counted.
  int depth = 0;
  std::string last_string;
  bool after_key = false;  // the last string at depth 1 was followed by ':'
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"') {
      std::string s;
      for (++i; i < json.size() && json[i] != '"'; ++i) {
        // The character after a backslash is taken as it stands, so an escaped quote does not end
        // the string. Escapes are not decoded, which is enough for comparing with a plain key.
        if (json[i] == '\\') ++i;
        if (i < json.size()) s += json[i];
      }
      last_string = std::move(s);
      after_key = false;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == ':' && depth == 1) {
      after_key = true;
    } else if (after_key && last_string == "balanced" && depth == 1) {
      // In {"sets": [{"balanced": false}], "balanced": true} the inner word sits at depth 3 and is
      // passed over, so the answer is true. White space before the value keeps the key waiting;
      // another value, such as null, drops it.
      if (json.compare(i, 4, "true") == 0) return true;
      if (json.compare(i, 5, "false") == 0) return false;
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') after_key = false;
    }
    if (c == ',') after_key = false;
  }
  return std::nullopt;
}

std::optional<ConvertedSet> FindConverted(const fs::path& dir, const std::string& name) {
  const fs::path backup = BackupFolder(dir, name);
  std::error_code ec;
  // A backup folder that is a link is not this set's: its run refuses it, and says why.
  if (!CheckBackupFolder(backup).empty()) return std::nullopt;
  if (fs::is_directory(backup, ec)) {
    const StateRecord st = ReadState(backup);
    if (st.state != SetState::kDone) return std::nullopt;
    ConvertedSet c;
    c.note = "converted on " + st.since + "; its old files are in " + backup.filename().string();
    std::string report;
    if (host::ReadSmallFile(backup / reconcile::kReportJson, &report))
      c.balanced = ReportBalanced(report);
    return c;
  }
  // Converted elsewhere, or its backup removed: the files tell.
  const SetListing files = ListSetFiles(dir, name);
  const std::vector<std::string> converted = FilesInNewLayout(dir, files.own, name);
  if (converted.empty()) return std::nullopt;
  ConvertedSet c;
  c.note =
      "already converted (" + converted.front() + " is a file of the new version); no backup here";
  return c;
}

Discovery FindSets(const std::vector<fs::path>& paths) {
  Discovery out;
  std::set<fs::path> seen;  // directories already read, by their canonical paths
  std::vector<fs::path> pending(paths.rbegin(), paths.rend());
  while (!pending.empty()) {
    const fs::path dir = pending.back().lexically_normal();
    pending.pop_back();
    std::error_code ec;
    const fs::path key = fs::weakly_canonical(dir, ec);
    if (!seen.insert(ec ? dir : key).second) continue;

    std::map<std::string, std::string> sets;
    std::vector<fs::path> subfolders;
    ReadDirectory(dir, &sets, &subfolders, &out.unreadable);
    for (const auto& [upper, name] : sets) {
      FoundSet s;
      s.name = name;
      s.directory = dir;
      std::string why;
      if (!ValidSetName(name, &why)) {
        s.found = Found::kNotAName;
        s.note = "\"" + name + "\" cannot be a data set's name: " + why;
      } else if (auto c = FindConverted(dir, name)) {
        s.found = Found::kConverted;
        s.note = c->note;
        s.balanced = c->balanced;
      }
      out.sets.push_back(std::move(s));
    }
    std::sort(subfolders.begin(), subfolders.end());
    pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
  }
  std::stable_sort(out.sets.begin(), out.sets.end(), [](const FoundSet& a, const FoundSet& b) {
    return a.directory.string() < b.directory.string();
  });
  return out;
}

}  // namespace orv::batch
