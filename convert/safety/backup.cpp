#include "convert/safety/backup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <sstream>
#include <system_error>

#include "convert/safety/set_files.h"
#include "platform/host/files.h"
#include "platform/host/process.h"
#include "platform/in_parallel.h"
#include "platform/stop_signal.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifestHead = "orv-backup-manifest 1";

std::string Errno(int e) { return std::strerror(e); }

std::string HexOf(std::string_view bytes) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

bool FromHex(std::string_view hex, std::string* out) {
  if (hex.size() % 2 != 0) return false;
  out->clear();
  auto val = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = val(hex[i]), lo = val(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

// A copy of every file into `old_dir`, each its own storage (a reflink where the file
// system shares blocks, else the bytes), its SHA-256 and size taken while it is copied,
// a few files at a time. A file that is a link is copied where it leads, and noted as
// a link. A large copy is flushed as it is made; the others are added to `to_flush`.
// "" or what went wrong.
std::string CopyAll(const fs::path& set_dir, const fs::path& old_dir,
                    std::vector<ManifestEntry>& files, std::vector<fs::path>& to_flush,
                    HostTrace* trace) {
  std::vector<std::string> errors(files.size());
  std::vector<std::uint64_t> sizes(files.size(), 0);
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    ManifestEntry& entry = files[i];
    const host::PathStatus st = host::StatusOf(set_dir / entry.name, false);
    if (st.kind == host::PathKind::kMissing) continue;  // said by its copy
    if (st.kind == host::PathKind::kLink) {
      if (auto target = host::LinkTarget(set_dir / entry.name)) entry.link_target = *target;
    } else {
      sizes[i] = st.size;
      bytes += st.size;
    }
  }
  // A large copy is flushed by the thread that made it, at once, while the others are
  // copied. The small ones are flushed later, together with the backup's other files:
  // their flushes are the work, several at once take little longer than one, and copies
  // made at once into one folder would only wait for each other.
  constexpr std::uint64_t kFlushedAtOnce = 1 << 20;
  std::vector<char> later(files.size(), 0);  // one byte each: the threads set their own
  auto copy_one = [&](std::size_t i) {
    ManifestEntry& entry = files[i];
    const bool flush = sizes[i] >= kFlushedAtOnce;
    std::error_code ec;
    if (int e =
            host::CopyFile(set_dir / entry.name, old_dir / entry.name, trace, &entry.sha256, flush))
      errors[i] = "cannot copy " + entry.name + ": " + Errno(e);
    else if (entry.size = fs::file_size(old_dir / entry.name, ec); ec)
      errors[i] = "cannot copy " + entry.name + ": " + ec.message();
    else
      later[i] = !flush;
  };
  // The trace notes in order, which threads would not keep.
  InParallel(files.size(), copy_one, trace ? 1 : ThreadsFor(bytes));
  for (const std::string& e : errors)
    if (!e.empty()) return e;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (later[i]) to_flush.push_back(old_dir / files[i].name);
  return {};
}

// Removes a partial backup folder when it goes out of scope, unless told it is in place:
// a failure or a stop while the backup is made leaves nothing behind.
class PartialFolder {
 public:
  PartialFolder(fs::path p, HostTrace* trace) : path_(std::move(p)), trace_(trace) {}
  ~PartialFolder() {
    if (!kept_) host::RemoveTree(path_, trace_);
  }
  PartialFolder(const PartialFolder&) = delete;
  PartialFolder& operator=(const PartialFolder&) = delete;
  void Keep() { kept_ = true; }

 private:
  fs::path path_;
  HostTrace* trace_;
  bool kept_ = false;
};

fs::path OldDir(const fs::path& backup) { return backup / "old"; }

}  // namespace

fs::path BackupFolder(const fs::path& set_dir, std::string_view set_name) {
  return set_dir / (DosUpper(set_name) + std::string(kBackupSuffix));
}

fs::path PartialBackupFolder(const fs::path& set_dir, std::string_view set_name) {
  return set_dir / (DosUpper(set_name) + std::string(kBackupSuffix) + ".partial");
}

const ManifestEntry* Manifest::Find(std::string_view name) const {
  for (const ManifestEntry& e : files)
    if (e.name == name) return &e;
  return nullptr;
}

std::string FormatManifest(const Manifest& m) {
  std::ostringstream out;
  out << kManifestHead << "\n";
  out << "set " << m.set_name << "\n";
  out << "program " << m.program << "\n";
  out << "made " << m.made << "\n";
  if (m.journals_own) out << "journal own\n";
  for (const ManifestEntry& e : m.files) {
    out << "file " << e.size << " " << e.sha256 << " " << (e.shared ? "shared" : "own") << " "
        << e.name << "\n";
    if (!e.link_target.empty()) out << "link " << HexOf(e.link_target) << "\n";
  }
  out << "end " << m.files.size() << "\n";
  return out.str();
}

bool ParseManifest(std::string_view text, Manifest* m, std::string* error) {
  *m = Manifest{};
  m->journals_own = false;  // unless it says so
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line) || line != kManifestHead) {
    *error = "the manifest is not one this program wrote";
    return false;
  }
  bool ended = false;
  while (std::getline(in, line)) {
    auto rest = [&](std::string_view key) { return line.substr(key.size() + 1); };
    if (line.rfind("set ", 0) == 0) {
      m->set_name = rest("set");
    } else if (line.rfind("program ", 0) == 0) {
      m->program = rest("program");
    } else if (line.rfind("made ", 0) == 0) {
      m->made = rest("made");
    } else if (line == "journal own") {
      m->journals_own = true;
    } else if (line.rfind("file ", 0) == 0) {
      std::istringstream f(rest("file"));
      ManifestEntry e;
      std::string kind;
      f >> e.size >> e.sha256 >> kind;
      f.get();  // the blank before the name
      std::getline(f, e.name);
      if (!f && !f.eof()) {
        *error = "a line of the manifest is damaged";
        return false;
      }
      if (e.sha256.size() != 64 || e.name.empty() || e.name.find('/') != std::string::npos ||
          e.name == "." || e.name == ".." || (kind != "own" && kind != "shared")) {
        *error = "a line of the manifest is damaged";
        return false;
      }
      e.shared = kind == "shared";
      m->files.push_back(std::move(e));
    } else if (line.rfind("link ", 0) == 0) {
      if (m->files.empty() || !FromHex(rest("link"), &m->files.back().link_target) ||
          m->files.back().link_target.empty()) {
        *error = "a line of the manifest is damaged";
        return false;
      }
    } else if (line.rfind("end ", 0) == 0) {
      ended = rest("end") == std::to_string(m->files.size());
      break;
    }
  }
  if (!ended) {
    *error = "the manifest is incomplete";
    return false;
  }
  return true;
}

StateRecord ReadState(const fs::path& backup) {
  StateRecord r;
  std::string text;
  std::error_code ec;
  if (!fs::exists(backup / "state", ec)) return r;
  if (!host::ReadSmallFile(backup / "state", &text)) {
    r.state = SetState::kUnreadable;
    return r;
  }
  std::istringstream in(text);
  std::string what;
  std::getline(in, what);
  std::getline(in, r.since);
  if (what == "in progress") {
    r.state = SetState::kInProgress;
  } else if (what == "done") {
    r.state = SetState::kDone;
  } else if (what == "restored") {
    r.state = SetState::kRestored;
  } else {
    r.state = SetState::kUnreadable;
  }
  return r;
}

std::string StateText(SetState state, std::string_view when) {
  std::string text = state == SetState::kDone       ? "done\n"
                     : state == SetState::kRestored ? "restored\n"
                                                    : "in progress\n";
  return text + std::string(when) + "\n";
}

namespace {

// A file of a backup folder that is still being made: written whole, not yet flushed.
int WriteBackupFile(const fs::path& p, std::string_view bytes, HostTrace* trace) {
  host::NewFile file(p, trace);
  if (file.Write(bytes) != 0) return file.error();
  return file.Keep(false, false);
}

}  // namespace

int WriteState(const fs::path& backup, SetState state, std::string_view when, HostTrace* trace) {
  return host::WriteFileAtomically(backup / "state", StateText(state, when), trace);
}

Journal ReadJournal(const fs::path& backup) {
  Journal j;
  std::string text;
  if (!host::ReadSmallFile(backup / "journal.txt", &text)) return j;
  std::istringstream in(text);
  std::string line;
  // "KIND SHA NAME": the SHA-256 is 64 characters.
  auto with_sha = [&](std::size_t kind_len, JournalKind kind) {
    if (line.size() <= kind_len + 65) return;
    j.files[line.substr(kind_len + 65)] = {kind, line.substr(kind_len, 64)};
  };
  while (std::getline(in, line)) {
    if (line.rfind("change ", 0) == 0) {
      j.files[line.substr(7)] = {JournalKind::kChange, {}};
    } else if (line.rfind("wrote ", 0) == 0) {
      with_sha(6, JournalKind::kWrote);
    } else if (line.rfind("kept ", 0) == 0) {
      with_sha(5, JournalKind::kKept);
    } else if (line.rfind("gone ", 0) == 0) {
      j.files[line.substr(5)] = {JournalKind::kGone, {}};
    } else if (line == "complete") {
      j.complete = true;
    }
  }
  return j;
}

int AppendJournal(const fs::path& backup, std::string_view lines, HostTrace* trace) {
  return host::AppendAndFlush(backup / "journal.txt", lines, trace);
}

std::string TimeNow() {
  std::time_t t = std::time(nullptr);
  const std::tm tm = host::LocalTime(t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::string MakeBackup(const fs::path& set_dir, std::string_view set_name,
                       const std::vector<std::string>& own, const std::vector<std::string>& shared,
                       std::string_view program, HostTrace* trace, Manifest* made) {
  const fs::path partial = PartialBackupFolder(set_dir, set_name);
  const fs::path final_dir = BackupFolder(set_dir, set_name);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(partial, ec))) host::RemoveTree(partial, trace);
  if (int e = host::MakeDir(partial, trace))
    return "cannot make the folder " + partial.filename().string() + ": " + Errno(e);
  PartialFolder guard(partial, trace);
  if (int e = host::MakeDir(OldDir(partial), trace))
    return "cannot make its folder old: " + Errno(e);

  Manifest m;
  m.set_name = std::string(set_name);
  m.program = std::string(program);
  m.made = TimeNow();
  for (const std::string& n : own) m.files.push_back({n, 0, {}, false, {}});
  // The start-up marker is a run's own, never the set's: it is not backed up.
  for (const std::string& n : shared)
    if (!IsMarkerFileName(n)) m.files.push_back({n, 0, {}, true, {}});
  // Each file is copied into the backup: its own storage, so that nothing that later
  // writes a file of the set in place (this run, the new version, the old program) can
  // change the backup.
  StopIfAsked();  // a safe point: nothing of the set has changed yet
  std::vector<fs::path> to_flush;
  if (std::string e = CopyAll(set_dir, OldDir(partial), m.files, to_flush, trace); !e.empty())
    return e;
  StopIfAsked();

  // The manifest and the state go into the folder unflushed (it is not the backup until
  // it is renamed into place); then they, the copies not yet flushed and both folders'
  // names are flushed at the same time, before the folder takes its name.
  if (int e = WriteBackupFile(partial / "manifest.txt", FormatManifest(m), trace))
    return "cannot write the manifest: " + Errno(e);
  if (int e = WriteBackupFile(partial / "state", StateText(SetState::kInProgress, m.made), trace))
    return "cannot write the state: " + Errno(e);
  to_flush.push_back(partial / "manifest.txt");
  to_flush.push_back(partial / "state");
  for (const int e : host::SyncTogether(to_flush, {OldDir(partial), partial}, trace))
    if (e != 0) return "cannot flush the copies: " + Errno(e);
  if (int e = host::RenameFile(partial, final_dir, trace))
    return "cannot name the backup folder: " + Errno(e);
  guard.Keep();
  if (int e = host::SyncDir(set_dir, trace)) {
    // Not known to be on disk: as if it had not been made.
    host::RemoveTree(final_dir, trace);
    return "cannot flush the directory: " + Errno(e);
  }
  if (made) *made = std::move(m);
  return {};
}

std::string CheckBackupFolder(const fs::path& backup) {
  for (const fs::path& p : {backup, OldDir(backup), backup / "manifest.txt", backup / "state",
                            backup / "journal.txt"}) {
    if (host::IsLink(p))
      return p == backup
                 ? backup.filename().string() + " is a symbolic link, not a folder"
                 : p.lexically_relative(backup.parent_path()).string() + " is a symbolic link";
  }
  return {};
}

std::string CheckBackup(const fs::path& backup, Manifest* manifest) {
  if (std::string bad = CheckBackupFolder(backup); !bad.empty()) return bad;
  std::string text, error;
  if (!host::ReadSmallFile(backup / "manifest.txt", &text)) return "its manifest cannot be read";
  if (!ParseManifest(text, manifest, &error)) return error;
  for (const ManifestEntry& e : manifest->files) {
    if (host::IsLink(OldDir(backup) / e.name))
      return "its copy of " + e.name + " is a symbolic link";
    std::uint64_t size = 0;
    int err = 0;
    const std::string sha = host::Sha256OfFile(OldDir(backup) / e.name, &size, &err);
    if (sha.empty()) return "its copy of " + e.name + " cannot be read: " + Errno(err);
    if (size != e.size || sha != e.sha256)
      return "its copy of " + e.name + " is not what its manifest says";
  }
  return {};
}

namespace {

// What a file of the set holds now: its SHA-256, "" when it is not there, "?" when it
// cannot be read.
std::string ShaNow(const fs::path& p) {
  std::error_code ec;
  if (fs::symlink_status(p, ec).type() == fs::file_type::not_found) return {};
  std::uint64_t size = 0;
  int err = 0;
  const std::string sha = host::Sha256OfFile(p, &size, &err);
  return sha.empty() ? "?" : sha;
}

// Whether a file of the set is as its manifest entry has it: the same bytes, and a link
// again where it was one.
bool AsBackedUp(const fs::path& p, const ManifestEntry& e, const std::string& sha) {
  if (sha != e.sha256) return false;
  const auto target = host::LinkTarget(p);
  return e.link_target.empty() ? !target : target && *target == e.link_target;
}

}  // namespace

SetAssessment AssessSet(const fs::path& set_dir, const Manifest& manifest, const Journal& journal,
                        bool done) {
  SetAssessment a;
  std::set<std::string> names;
  for (const ManifestEntry& e : manifest.files) names.insert(e.name);
  for (const auto& [n, entry] : journal.files) names.insert(n);
  const SetListing now = ListSetFiles(set_dir, manifest.set_name);
  for (const std::string& n : now.own) names.insert(n);

  for (const std::string& n : names) {
    const fs::path p = set_dir / n;
    const ManifestEntry* before = manifest.Find(n);
    const auto j = journal.files.find(n);
    const JournalEntry* rec = j == journal.files.end() ? nullptr : &j->second;
    const bool shared =
        before ? before->shared : IsSharedFileName(n) && !IsSetFileName(n, manifest.set_name);
    // Shared files: only those the run changed.
    if (shared && !rec) continue;
    const std::string sha = ShaNow(p);
    const bool exists = !sha.empty();
    // What its copy holds, as it was: nothing to do.
    const bool as_backed_up = before && exists && AsBackedUp(p, *before, sha);
    if (shared) {
      // Only while they hold what the run left.
      if (as_backed_up) continue;
      if (!before && !exists) continue;  // made and removed by the run
      const bool ours = rec->kind == JournalKind::kChange ||
                        (rec->kind == JournalKind::kGone ? !exists : exists && sha == rec->sha256);
      if (ours)
        a.undo.push_back(n);
      else
        a.shared_kept.push_back(n + " (changed since, by another conversion)");
      continue;
    }
    if (!manifest.journals_own) {
      // A backup of an earlier version: every own file is put back as the manifest has
      // it, and what it does not hold was made by the run.
      if (before ? !as_backed_up : exists) a.undo.push_back(n);
      continue;
    }
    // A file that holds what its copy holds is as the backup has it, whatever the journal
    // says: a retry or a restore cut short had put it back already.
    if (as_backed_up) continue;
    if (rec) {
      switch (rec->kind) {
        case JournalKind::kChange:  // the run was at it when it stopped
          a.undo.push_back(n);
          break;
        case JournalKind::kWrote:
        case JournalKind::kKept:
          if (exists && sha != rec->sha256)
            a.users_work.push_back(n);
          else if (before || exists)
            a.undo.push_back(n);
          break;
        case JournalKind::kGone:
          if (exists)
            a.users_work.push_back(n);  // made again since
          else if (before)
            a.undo.push_back(n);
          break;
      }
      continue;
    }
    if (before) {
      // An old file the run never changed.
      if (!exists)
        a.undo.push_back(n);  // nothing is lost by putting it back
      else
        (done ? a.users_work : a.newer_old).push_back(n);
      continue;
    }
    // A file of the set that neither the backup nor the journal knows: made after the
    // run where the journal names all the run changed, else the run was making it.
    if (exists) (journal.complete ? a.users_work : a.undo).push_back(n);
  }
  return a;
}

std::string SetAside(const fs::path& set_dir, std::string_view set_name,
                     const std::vector<std::string>& names, HostTrace* trace, fs::path* folder) {
  std::time_t t = std::time(nullptr);
  const std::tm tm = host::LocalTime(t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  fs::path dir = set_dir / (DosUpper(set_name) + ".orv-changed-" + stamp);
  for (int i = 2; fs::exists(fs::symlink_status(dir)); ++i)
    dir = set_dir / (DosUpper(set_name) + ".orv-changed-" + stamp + "-" + std::to_string(i));
  if (int e = host::MakeDir(dir, trace))
    return "cannot make the folder " + dir.filename().string() + ": " + Errno(e);
  *folder = dir;
  for (const std::string& n : names)
    if (int e = host::RenameFile(set_dir / n, dir / n, trace))
      return "cannot move " + n + " into " + dir.filename().string() + ": " + Errno(e);
  if (int e = host::SyncDir(dir, trace))
    return "cannot flush " + dir.filename().string() + ": " + Errno(e);
  if (int e = host::SyncDir(set_dir, trace)) return "cannot flush the directory: " + Errno(e);
  return {};
}

namespace {

// Where a copy made again waits until the manifest names it.
fs::path AgainCopy(const fs::path& backup, const std::string& name) {
  std::string tmp_name(1, '.');
  tmp_name.append(name).append(".again");
  return OldDir(backup) / tmp_name;
}

}  // namespace

std::string BackUpAgain(const fs::path& set_dir, const fs::path& backup, Manifest* manifest,
                        const std::vector<std::string>& names, HostTrace* trace) {
  // Each new copy is made beside the old one, then the manifest names the new bytes, then
  // the copies take their places: a stop between the last two steps is finished by
  // FinishBackingUpAgain, one before them leaves the backup as it was.
  std::vector<ManifestEntry> again;
  for (const std::string& n : names) {
    const ManifestEntry* entry = manifest->Find(n);
    if (!entry) continue;
    ManifestEntry e = *entry;
    const fs::path tmp = AgainCopy(backup, n);
    host::RemoveFile(tmp, nullptr);
    if (int er = host::CopyFile(set_dir / n, tmp, trace, &e.sha256))
      return "cannot copy " + n + ": " + Errno(er);
    e.size = fs::file_size(tmp);
    const auto target = host::LinkTarget(set_dir / n);
    e.link_target = target ? *target : std::string();
    again.push_back(std::move(e));
  }
  if (again.empty()) return {};
  if (int e = host::SyncDir(OldDir(backup), trace)) return "cannot flush the copies: " + Errno(e);
  for (const ManifestEntry& e : again)
    for (ManifestEntry& m : manifest->files)
      if (m.name == e.name) m = e;
  if (int e = host::WriteFileAtomically(backup / "manifest.txt", FormatManifest(*manifest), trace))
    return "cannot write the manifest: " + Errno(e);
  for (const ManifestEntry& e : again)
    if (int er = host::RenameFile(AgainCopy(backup, e.name), OldDir(backup) / e.name, trace))
      return "cannot copy " + e.name + ": " + Errno(er);
  if (int e = host::SyncDir(OldDir(backup), trace)) return "cannot flush the copies: " + Errno(e);
  return {};
}

void FinishBackingUpAgain(const fs::path& backup, HostTrace* trace) {
  std::string text, error;
  Manifest m;
  if (!host::ReadSmallFile(backup / "manifest.txt", &text) || !ParseManifest(text, &m, &error))
    return;
  for (const ManifestEntry& e : m.files) {
    const fs::path tmp = AgainCopy(backup, e.name);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(tmp, ec))) continue;
    std::uint64_t size = 0;
    int err = 0;
    if (!host::IsLink(tmp) && host::Sha256OfFile(tmp, &size, &err) == e.sha256)
      host::RenameFile(tmp, OldDir(backup) / e.name, trace);  // the manifest names it already
    else
      host::RemoveFile(tmp, trace);  // made before the manifest named it: not needed
  }
}

RestoreResult RestoreFromBackup(const fs::path& set_dir, const fs::path& backup,
                                const Manifest& manifest, const SetAssessment& assessment,
                                HostTrace* trace) {
  RestoreResult r;
  // Puts one file back whole: a copy beside it renamed over it, or the link it was.
  auto put_back = [&](const ManifestEntry& e) -> bool {
    const fs::path to = set_dir / e.name;
    if (!e.link_target.empty()) {
      // The link again, where its file still holds the bytes of the backup; else the
      // bytes themselves, so that the set is back whatever happened to that file.
      std::uint64_t size = 0;
      int err = 0;
      const fs::path led_to =
          e.link_target[0] == '/' ? fs::path(e.link_target) : set_dir / e.link_target;
      if (host::Sha256OfFile(led_to, &size, &err) == e.sha256) {
        if (int er = host::MakeLinkAtomically(e.link_target, to, trace)) {
          r.error = "cannot put back the link " + e.name + ": " + Errno(er);
          return false;
        }
        return true;
      }
    }
    std::string tmp_name(1, '.');
    tmp_name.append(e.name).append(".restore");
    const fs::path tmp = set_dir / tmp_name;
    host::RemoveFile(tmp, nullptr);
    if (int er = host::CopyFile(OldDir(backup) / e.name, tmp, trace)) {
      r.error = "cannot put back " + e.name + ": " + Errno(er);
      return false;
    }
    if (int er = host::RenameFile(tmp, to, trace)) {
      host::RemoveFile(tmp, nullptr);
      r.error = "cannot put back " + e.name + ": " + Errno(er);
      return false;
    }
    return true;
  };

  for (const ManifestEntry& e : manifest.files) {
    // A run stopped while it copied an old file before writing it leaves that copy
    // under a hidden name (see RecordFile): it goes too.
    host::RemoveFile(set_dir / host::SplitCopyName(e.name), nullptr);
  }
  for (const std::string& n : assessment.undo) {
    if (const ManifestEntry* e = manifest.Find(n)) {
      if (!put_back(*e)) return r;
      continue;
    }
    std::error_code ec;
    if (fs::symlink_status(set_dir / n, ec).type() == fs::file_type::not_found) continue;
    if (int err = host::RemoveFile(set_dir / n, trace)) {
      r.error = "cannot remove " + n + ": " + Errno(err);
      return r;
    }
    r.removed.push_back(n);
  }
  if (int e = host::SyncDir(set_dir, trace)) r.error = "cannot flush the directory: " + Errno(e);
  return r;
}

int RemoveBackupFolder(const fs::path& backup, HostTrace* trace) {
  std::error_code ec;
  std::vector<fs::path> parts;
  for (fs::directory_iterator it(backup, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename() != "state") parts.push_back(it->path());
  if (ec) return ec.value();
  for (const fs::path& p : parts)
    if (int e = host::RemoveTree(p, trace)) return e;
  if (int e = host::RemoveTree(backup, trace)) return e;
  // remove_all answers no error for a folder that stays: look.
  if (fs::exists(fs::symlink_status(backup, ec))) return EACCES;
  return 0;
}

}  // namespace orv
