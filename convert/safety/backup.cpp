#include "convert/safety/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <sstream>
#include <system_error>

#include "convert/safety/set_files.h"
#include "platform/in_parallel.h"
#include "platform/stop_signal.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifestHead = "orv-backup-manifest 1";

std::string Errno(int e) { return std::strerror(e); }

// A second name `to` for the file `from`, or a copy of it where the file system cannot
// give one. The data of a linked file is flushed too (costing nothing when it is on the
// disk already), so that the backup never stands on bytes that are not.
int LinkOrCopy(const fs::path& from, const fs::path& to, HostTrace* trace) {
  // A file that is a link itself is copied: the backup holds the bytes, not a name that
  // leads outside the set.
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return host::CopyFile(from, to, trace);
  if (trace && !trace->Note("link", from, to)) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST || errno == ENOENT || errno == ENOSPC || errno == EDQUOT) return errno;
    return host::CopyFile(from, to, trace);
  }
  if (trace && !trace->Note("fdatasync", to)) return errno;
  if (trace && !trace->Syncs()) return 0;
  const int fd = ::open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  const int e = ::fdatasync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return e;
}

// The size and SHA-256 of each file of the backup, read in a few threads at a time;
// each must have the size of the file it backs up. "" or what went wrong.
std::string HashAll(const fs::path& set_dir, const fs::path& old_dir,
                    std::vector<ManifestEntry>& files) {
  std::vector<std::string> errors(files.size());
  InParallel(files.size(), [&](std::size_t i) {
    ManifestEntry& entry = files[i];
    int err = 0;
    entry.sha256 = host::Sha256OfFile(old_dir / entry.name, &entry.size, &err);
    std::error_code ec;
    if (entry.sha256.empty())
      errors[i] = "cannot read the copy of " + entry.name + ": " + Errno(err);
    else if (fs::file_size(set_dir / entry.name, ec) != entry.size || ec)
      errors[i] = "the copy of " + entry.name + " is not whole";
  });
  for (const std::string& e : errors)
    if (!e.empty()) return e;
  return {};
}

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
  for (const ManifestEntry& e : m.files)
    out << "file " << e.size << " " << e.sha256 << " " << (e.shared ? "shared" : "own") << " "
        << e.name << "\n";
  out << "end " << m.files.size() << "\n";
  return out.str();
}

bool ParseManifest(std::string_view text, Manifest* m, std::string* error) {
  *m = Manifest{};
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
  } else {
    r.state = SetState::kUnreadable;
  }
  return r;
}

int WriteState(const fs::path& backup, SetState state, std::string_view when, HostTrace* trace) {
  std::string text = state == SetState::kDone ? "done\n" : "in progress\n";
  text += std::string(when) + "\n";
  return host::WriteFileAtomically(backup / "state", text, trace);
}

Journal ReadJournal(const fs::path& backup) {
  Journal j;
  std::string text;
  if (!host::ReadSmallFile(backup / "journal.txt", &text)) return j;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("change ", 0) == 0) {
      j.changed.try_emplace(line.substr(7), "");
    } else if (line.rfind("wrote ", 0) == 0 && line.size() > 6 + 65) {
      j.changed[line.substr(6 + 65)] = line.substr(6, 64);
    } else if (line.rfind("gone ", 0) == 0) {
      j.changed[line.substr(5)] = "-";
    }
  }
  return j;
}

int AppendJournal(const fs::path& backup, std::string_view line, HostTrace* trace) {
  const fs::path p = backup / "journal.txt";
  if (trace && !trace->Note("write", p)) return errno;
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  std::string text = std::string(line) + "\n";
  int e = 0;
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    e = errno ? errno : EIO;
  if (e == 0 &&
      ((trace && !trace->Note("fsync", p)) || ((!trace || trace->Syncs()) && ::fsync(fd) != 0)))
    e = errno;
  ::close(fd);
  return e;
}

std::string TimeNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::string MakeBackup(const fs::path& set_dir, std::string_view set_name,
                       const std::vector<std::string>& own, const std::vector<std::string>& shared,
                       std::string_view program, HostTrace* trace) {
  const fs::path partial = PartialBackupFolder(set_dir, set_name);
  const fs::path final_dir = BackupFolder(set_dir, set_name);
  std::error_code ec;
  if (fs::exists(partial, ec)) host::RemoveTree(partial, trace);
  auto fail = [&](const std::string& what) {
    host::RemoveTree(partial, trace);
    return what;
  };
  if (int e = host::MakeDir(partial, trace))
    return fail("cannot make the folder " + partial.filename().string() + ": " + Errno(e));
  if (int e = host::MakeDir(OldDir(partial), trace))
    return fail("cannot make its folder old: " + Errno(e));

  Manifest m;
  m.set_name = std::string(set_name);
  m.program = std::string(program);
  m.made = TimeNow();
  for (const std::string& n : own) m.files.push_back({n, 0, {}, false});
  for (const std::string& n : shared) m.files.push_back({n, 0, {}, true});
  // Each file goes into the backup as a second name of the same file: the run never
  // writes an old file in place while it has another name (the file layer copies it
  // first), so the backup keeps the bytes it had. Where a link cannot be made (a file
  // system without them), the file is copied.
  for (const ManifestEntry& entry : m.files) {
    StopIfAsked();  // a safe point: nothing of the set has changed yet
    if (int e = LinkOrCopy(set_dir / entry.name, OldDir(partial) / entry.name, trace))
      return fail("cannot copy " + entry.name + ": " + Errno(e));
  }
  if (std::string e = HashAll(set_dir, OldDir(partial), m.files); !e.empty()) return fail(e);

  if (int e = host::WriteFileAtomically(partial / "manifest.txt", FormatManifest(m), trace))
    return fail("cannot write the manifest: " + Errno(e));
  if (int e = WriteState(partial, SetState::kInProgress, m.made, trace))
    return fail("cannot write the state: " + Errno(e));
  if (int e = host::SyncDir(OldDir(partial), trace))
    return fail("cannot flush the copies: " + Errno(e));
  if (int e = host::SyncDir(partial, trace))
    return fail("cannot flush the backup folder: " + Errno(e));
  if (int e = host::RenameFile(partial, final_dir, trace))
    return fail("cannot name the backup folder: " + Errno(e));
  if (int e = host::SyncDir(set_dir, trace)) {
    // Not known to be on disk: as if it had not been made.
    host::RemoveTree(final_dir, trace);
    return "cannot flush the directory: " + Errno(e);
  }
  return {};
}

std::string CheckBackup(const fs::path& backup, Manifest* manifest) {
  std::string text, error;
  if (!host::ReadSmallFile(backup / "manifest.txt", &text)) return "its manifest cannot be read";
  if (!ParseManifest(text, manifest, &error)) return error;
  for (const ManifestEntry& e : manifest->files) {
    std::uint64_t size = 0;
    int err = 0;
    const std::string sha = host::Sha256OfFile(OldDir(backup) / e.name, &size, &err);
    if (sha.empty()) return "its copy of " + e.name + " cannot be read: " + Errno(err);
    if (size != e.size || sha != e.sha256)
      return "its copy of " + e.name + " is not what its manifest says";
  }
  return {};
}

RestoreResult RestoreFromBackup(const fs::path& set_dir, const fs::path& backup,
                                const Manifest& manifest, HostTrace* trace) {
  RestoreResult r;
  const Journal journal = ReadJournal(backup);
  // Puts one file back whole: a copy beside it, renamed over it.
  auto put_back = [&](const std::string& name) -> bool {
    const fs::path tmp = set_dir / ("." + name + ".restore");
    ::unlink(tmp.c_str());
    if (int e = host::CopyFile(OldDir(backup) / name, tmp, trace)) {
      r.error = "cannot put back " + name + ": " + Errno(e);
      return false;
    }
    if (int e = host::RenameFile(tmp, set_dir / name, trace)) {
      ::unlink(tmp.c_str());
      r.error = "cannot put back " + name + ": " + Errno(e);
      return false;
    }
    return true;
  };
  auto sha_now = [&](const std::string& name, bool* exists) {
    std::error_code ec;
    *exists = fs::symlink_status(set_dir / name, ec).type() != fs::file_type::not_found;
    if (!*exists) return std::string();
    std::uint64_t size = 0;
    int err = 0;
    return host::Sha256OfFile(set_dir / name, &size, &err);
  };

  // The set's own files: exactly those of the manifest. Names the run made (the new
  // files under names that did not exist, the empty files, a .OLD) are removed.
  const SetListing now = ListSetFiles(set_dir, manifest.set_name);
  for (const std::string& n : now.own) {
    const ManifestEntry* e = manifest.Find(n);
    if (e && !e->shared) continue;
    if (int err = host::RemoveFile(set_dir / n, trace)) {
      r.error = "cannot remove " + n + ": " + Errno(err);
      return r;
    }
    r.removed.push_back(n);
  }
  for (const ManifestEntry& e : manifest.files) {
    // A run stopped while it copied an old file before writing it leaves that copy
    // under a hidden name (see RecordFile): it goes too.
    std::string split(1, '.');
    split.append(e.name).append(".split");
    ::unlink((set_dir / split).c_str());
    if (!e.shared && !put_back(e.name)) return r;
  }

  // Shared files: only those the run changed, and only while they hold what it left.
  std::set<std::string> names;
  for (const auto& [n, sha] : journal.changed) names.insert(n);
  for (const std::string& n : names) {
    const std::string& left = journal.changed.at(n);
    const ManifestEntry* before = manifest.Find(n);
    bool exists = false;
    const std::string sha = sha_now(n, &exists);
    if (before && exists && sha == before->sha256) continue;  // as it was
    if (!before && !exists) continue;                         // made and removed by the run
    // Whether the file is still what this run left: the recorded SHA-256, or, when the
    // run ended before it could record one, whatever it holds now.
    const bool ours = left.empty() || (left == "-" ? !exists : exists && sha == left);
    if (!ours) {
      r.kept.push_back(n + " (changed since, by another conversion)");
      continue;
    }
    if (before) {
      if (!put_back(n)) return r;
    } else if (exists) {
      if (int err = host::RemoveFile(set_dir / n, trace)) {
        r.error = "cannot remove " + n + ": " + Errno(err);
        return r;
      }
      r.removed.push_back(n);
    }
  }
  if (int e = host::SyncDir(set_dir, trace)) r.error = "cannot flush the directory: " + Errno(e);
  return r;
}

}  // namespace orv
