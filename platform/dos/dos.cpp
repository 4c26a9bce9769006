/*
 * Turns DOS names into host paths and carries out the DOS file operations on them with POSIX
 * calls. An operation passes Begin, which refuses it while a result is pending, then resolves its
 * name through PathParts and HostPath, and calls the host. A failure goes through Fail into the
 * pending result, the critical-error record and the failure count, which IoResult, TakeCritical
 * and DropResult read. Erase and Rename also ask MayChange just before the host call and report to
 * Changed after it. Operations that can change what a name stands for first drop the handles kept
 * in files_.
 */
#include "platform/dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include "platform/dos/host_calls.h"
#include "platform/dos/write_behind.h"
#include "platform/stop_signal.h"

namespace orv {

namespace fs = std::filesystem;

using dos_host::BaseName;
using dos_host::Exists;
using dos_host::IsReadOnly;
using dos_host::SplitPath;
using dos_host::StatusOfHandle;
using dos_host::StatusOfPath;
using dos_host::Upper;

// The choice of file layer reads keeps_files_, which is set first because the class declares it
// before files_. The kept layer gets a pointer to watch_kept_, so a later SetWatchKeptFiles
// reaches it without a new layer.
Dos::Dos(DriveMap map, fs::path cwd)
    : map_(std::move(map)),
      keeps_files_(KeepFilesByDefault()),
      files_(keeps_files_ ? MakeKeptFiles(&watch_kept_) : MakePlainFiles()) {
  std::error_code ec;
  if (cwd.empty()) cwd = fs::current_path(ec);
  cwd = fs::absolute(cwd, ec).lexically_normal();
  // The first root that contains cwd becomes the current drive. With C at /srv/dos, a cwd of
  // /srv/dos/ORV gives drive C and directory "ORV", and /srv/dos itself gives "." which is kept as
  // "". A cwd of /srv/other gives "../other" and is passed over.
  for (auto& [letter, root] : map_.roots) {
    fs::path rel = cwd.lexically_relative(root);
    if (!rel.empty() && *rel.begin() != "..") {
      current_drive_ = letter;
      cur_dir_[letter] = rel == "." ? "" : rel.generic_string();
      return;
    }
  }
  // No root contains cwd, so cwd itself becomes the root of the first free letter from C on. With
  // C and D mapped it becomes E:\.
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (!map_.roots.count(letter)) {
      map_.roots[letter] = cwd;
      current_drive_ = letter;
      return;
    }
  }
}

// The body runs before the members are destroyed, so the open record files can still use files_
// and write_behind_ while they are released.
Dos::~Dos() { CloseAll(); }

std::uint16_t Dos::IoResult() {
  std::uint16_t r = pending_;
  pending_ = 0;
  return r;
}

std::uint16_t Dos::DropResult() {
  std::uint16_t r = IoResult();
  // Takes back the one failure that Fail counted. SetPending can leave a result that was never
  // counted, so the count is kept from going below zero.
  if (r != 0 && failures_ > 0) --failures_;
  critical_happened_ = false;
  critical_code_ = 0;
  return r;
}

std::uint16_t Dos::DropResult(std::initializer_list<std::uint16_t> expected) {
  const bool critical = critical_happened_;
  std::uint16_t r = IoResult();
  // With only code 2 expected, a plain 2 is taken off the failure count, while a 5, or a 2 with a
  // critical error, stays counted. The result and the critical record are cleared in either case.
  bool known = !critical && std::find(expected.begin(), expected.end(), r) != expected.end();
  if (r != 0 && known && failures_ > 0) --failures_;
  critical_happened_ = false;
  critical_code_ = 0;
  return r;
}

// The first failure wins: a later code is dropped until IoResult has taken the earlier one.
void Dos::SetPending(std::uint16_t code) {
  if (pending_ == 0) pending_ = code;
}

bool Dos::TakeCritical(int* code) {
  bool h = critical_happened_;
  if (code) *code = critical_code_;
  critical_happened_ = false;
  critical_code_ = 0;
  return h;
}

void Dos::Fail(const DosError& e) {
  ++failures_;
  failed_name_ = current_name_;
  // Zero is a critical code like the others; only a negative value means that there was none.
  if (e.critical >= 0) {
    critical_happened_ = true;
    critical_code_ = e.critical;
  }
  // An error without a code becomes "access denied", because a pending result of 0 would read as
  // success.
  SetPending(e.code ? e.code : doserr::kAccessDenied);
}

bool Dos::Begin(DosOp op, std::string_view name) {
  StopIfAsked();  // a safe point: no operation is under way
  // An operation refused here is not counted, so the numbers in a fault plan count only operations
  // begun with no result pending.
  if (pending_ != 0) return false;
  ++op_count_;
  if (!held_error_told_) {
    if (const int e = files_->HeldWriteError(); e != 0) {
      // Bytes a DOS close left held could not be written later: the file does not hold
      // what the program wrote, and no close can say so any more.
      held_error_told_ = true;
      Fail(DosErrorOf(e, true));
      return false;
    }
  }
  if (op_log) op_log->push_back(op);
  current_name_.assign(name);
  for (const Fault& f : faults_) {
    // With at_op 5, only the fifth operation fails, or the fifth and all later ones when lasting
    // is set. With at_op 0 the base name decides, and an empty file name hits nothing. The first
    // matching fault in the order of injection gives the code.
    bool hit = f.at_op ? (f.at_op == op_count_ || (f.lasting && op_count_ > f.at_op))
                       : (!f.file.empty() && BaseName(name) == BaseName(f.file));
    if (hit) {
      Fail(DosError{f.code, f.critical});
      return false;
    }
  }
  return true;
}

bool Dos::MayChange(std::string_view op, const fs::path& p, const fs::path& to) {
  // The callers build their DOS error from errno, so a refusal has to set it. The trace comes
  // second so that a refused change is not noted.
  if (changes && !changes->Allow(op, p, to)) {
    errno = EACCES;
    return false;
  }
  if (trace && !trace->Note(op, p, to)) return false;
  return true;
}

void Dos::Changed(std::string_view op, const fs::path& p, const fs::path& to) {
  if (changes) changes->Done(op, p, to);
}

// Compares host paths as spelt, so p must have the spelling that HostPath gave when the file was
// opened.
bool Dos::WritingTo(const fs::path& p) const {
  return std::any_of(open_files_.begin(), open_files_.end(),
                     [&p](const RecordFile* f) { return f->wrote_ && f->h_.path == p; });
}

// An empty path stands for a drive that does not exist; callers test for it.
fs::path Dos::RootOf(char drive) const {
  auto it = map_.roots.find(drive);
  return it == map_.roots.end() ? fs::path() : it->second;
}

bool Dos::DriveExists(char letter) const {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return map_.roots.count(letter) != 0;
}

// Works on the text of the name alone. With C: at ORV/DATA, "..\X.DAT" gives the parts ORV and
// X.DAT, and "\X.DAT" gives X.DAT alone. "D:X.DAT" starts from D's own current directory, or from
// its root when none is recorded.
bool Dos::PathParts(std::string_view name, fs::path* root, std::vector<std::string>* parts) const {
  char drive = current_drive_;
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    name.remove_prefix(2);
  }
  *root = RootOf(drive);
  if (root->empty()) return false;
  bool absolute = !name.empty() && (name[0] == '\\' || name[0] == '/');
  if (!absolute) {
    auto it = cur_dir_.find(drive);
    if (it != cur_dir_.end())
      for (auto& p : SplitPath(it->second))
        if (!p.empty()) parts->push_back(p);
  }
  for (auto& p : SplitPath(name)) {
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (parts->empty()) return false;  // above the drive's root
      parts->pop_back();
      continue;
    }
    parts->push_back(p);
  }
  return true;
}

std::optional<fs::path> Dos::SpeltPath(std::string_view name) const {
  fs::path path;
  std::vector<std::string> parts;
  if (!PathParts(name, &path, &parts)) return std::nullopt;
  for (const std::string& p : parts) path /= p;
  return path;
}

std::optional<fs::path> Dos::HostPath(std::string_view name) const {
  struct stat st;
  bool have = false;
  return HostPath(name, &st, &have);
}

// Walks down from the root, trying each part as spelt and then ignoring case. After the first
// missing part the rest is put in upper case without looking: "data\new.txt" beside an existing
// Data gives Data/NEW.TXT. A last part matched only by ignoring case leaves *have false, so the
// caller must ask for the status itself.
std::optional<fs::path> Dos::HostPath(std::string_view name, struct stat* found, bool* have) const {
  *have = false;
  fs::path root;
  std::vector<std::string> parts;
  if (!PathParts(name, &root, &parts)) return std::nullopt;
  fs::path cur = root;
  bool missing = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    struct stat st;
    if (!missing && ::lstat((cur / p).c_str(), &st) == 0) {
      cur /= p;
      if (i + 1 == parts.size()) {
        *found = st;
        *have = true;
      }
      continue;
    }
    if (!missing) {
      if (std::string match = dos_host::NameIgnoringCase(cur, p); !match.empty()) {
        cur /= match;
        continue;
      }
      missing = true;
    }
    cur /= Upper(p);
  }
  return cur;
}

bool Dos::GetAttr(std::string_view name, std::uint8_t* attr) {
  attr_failure_ = {};
  if (pending_ != 0) return false;
  // Attribute reads report through their answer only: a planned fault leaves neither a
  // result nor a critical error of its own for the next check. What failed is kept for
  // a caller that needs to tell a failed read from an absent file.
  const bool had_critical = critical_happened_;
  const int had_critical_code = critical_code_;
  if (!Begin(DosOp::kAttr, name)) {
    // A critical error already on record before this call belongs to an earlier operation, so it
    // is not attributed to this read.
    attr_failure_ = DosError{pending_, critical_happened_ && !had_critical ? critical_code_ : -1};
    pending_ = 0;
    critical_happened_ = had_critical;
    critical_code_ = had_critical_code;
    return false;
  }
  struct stat st;
  bool have = false;
  auto p = HostPath(name, &st, &have);
  if (!p || name.empty()) return false;
  // The status the name's look-up found serves, unless it is a link's own.
  if ((!have || S_ISLNK(st.st_mode)) && ::stat(p->c_str(), &st) != 0) {
    // These two codes mean plain absence, also for a link whose target is gone. Anything else is a
    // failed read, which AttrFailed then reports.
    if (errno != ENOENT && errno != ENOTDIR) {
      ++failures_;
      attr_failure_ = DosErrorOf(errno, false);
    }
    return false;
  }
  // A writable file gives 0x20, a read-only one 0x21 and a writable directory 0x10.
  if (attr)
    *attr = static_cast<std::uint8_t>((IsReadOnly(st) ? 0x01 : 0) |
                                      (S_ISDIR(st.st_mode) ? 0x10 : 0x20));
  return true;
}

// Does not count the failure again, as GetAttr already has. It must be called before the next
// operation, which would replace current_name_.
void Dos::RaiseAttrFailure() {
  if (attr_failure_.code == 0) return;
  failed_name_ = current_name_;
  if (attr_failure_.critical >= 0) {
    critical_happened_ = true;
    critical_code_ = attr_failure_.critical;
  }
  SetPending(attr_failure_.code);
  attr_failure_ = {};
}

void Dos::Erase(std::string_view name) {
  if (!Begin(DosOp::kErase, name)) return;
  CloseKeptFiles();
  struct stat st;
  bool have = false;
  auto p = HostPath(name, &st, &have);
  if (!p) return Fail({doserr::kPathNotFound});
  if (!have && ::lstat(p->c_str(), &st) != 0) return Fail(DosErrorOf(errno, false));
  // The host's unlink looks at the directory's permissions and would remove a read-only file, so
  // the DOS rule is checked here. A link is exempt because only the link goes, not its target.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st)))
    return Fail({doserr::kAccessDenied});
  if (!MayChange("unlink", *p)) return Fail(DosErrorOf(errno, true));
  if (::unlink(p->c_str()) != 0) return Fail(DosErrorOf(errno, true));
  Changed("unlink", *p);
}

void Dos::Rename(std::string_view from, std::string_view to) {
  if (!Begin(DosOp::kRename, from)) return;
  CloseKeptFiles();
  struct stat st, to_st;
  bool have = false, to_have = false;
  auto a = HostPath(from, &st, &have);
  auto b = HostPath(to, &to_st, &to_have);
  if (!a || !b) return Fail({doserr::kPathNotFound});
  auto drive_of = [this](std::string_view n) {
    return n.size() >= 2 && n[1] == ':'
               ? static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])))
               : current_drive_;
  };
  // Drives are compared by letter, even where both roots lie on one host file system and the
  // rename would work.
  if (drive_of(from) != drive_of(to)) return Fail({doserr::kNotSameDevice});
  if (!have && ::lstat(a->c_str(), &st) != 0) return Fail(DosErrorOf(errno, false));
  // DOS never renames onto an existing name; the host would silently replace it.
  std::error_code same_ec;
  // Renaming DATA.DAT to data.dat resolves both names to the same existing file; that passes here,
  // and the host's rename then leaves the file as it is. If the comparison itself fails, the
  // rename is refused.
  if ((to_have || Exists(*b)) && !(fs::equivalent(*a, *b, same_ec)))
    return Fail({doserr::kAccessDenied});
  if (!MayChange("rename", *a, *b)) return Fail(DosErrorOf(errno, true));
  if (::rename(a->c_str(), b->c_str()) != 0) return Fail(DosErrorOf(errno, true));
  Changed("rename", *a, *b);
}

void Dos::MkDir(std::string_view name) {
  if (!Begin(DosOp::kMkDir, name)) return;
  CloseKeptFiles();
  auto p = HostPath(name);
  if (!p) return Fail({doserr::kPathNotFound});
  // HostPath has already matched an existing name in any case, so making ORV beside orv fails
  // instead of adding a second directory. ENOENT here means a missing parent.
  if (::mkdir(p->c_str(), 0777) != 0)
    Fail(errno == ENOENT ? DosError{doserr::kPathNotFound} : DosErrorOf(errno, true));
}

void Dos::ChDir(std::string_view name) {
  if (!Begin(DosOp::kChDir, name)) return;
  CloseKeptFiles();
  char drive = current_drive_;
  if (name.size() >= 2 && name[1] == ':')
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  // Checked before the path, since HostPath answers nullopt for a missing drive too and the two
  // have different codes. The directory and drive are set only after every check has passed.
  if (!DriveExists(drive)) return Fail({doserr::kInvalidDrive});
  auto p = HostPath(name);
  struct stat st;
  if (!p || ::stat(p->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Fail({doserr::kPathNotFound});
  fs::path rel = p->lexically_relative(RootOf(drive));
  cur_dir_[drive] = rel == "." ? "" : rel.generic_string();
  current_drive_ = drive;
}

bool Dos::SetCurrentDrive(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (!DriveExists(letter)) return false;
  if (letter != current_drive_) CloseKeptFiles();
  current_drive_ = letter;
  return true;
}

std::string Dos::CurrentDir(char drive) const {
  if (drive == 0) drive = current_drive_;
  std::string d;
  auto it = cur_dir_.find(drive);
  if (it != cur_dir_.end()) d = it->second;
  std::replace(d.begin(), d.end(), '/', '\\');
  return std::string(1, drive) + ":\\" + d;
}

std::int32_t Dos::DiskFree(char drive) const {
  if (drive == 0) drive = current_drive_;
  drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  fs::path root = RootOf(drive);
  if (root.empty()) return -1;
  struct statvfs sv;
  if (::statvfs(root.c_str(), &sv) != 0) return -1;
  // Widened before multiplying, so that large disks do not overflow: 1,000,000 blocks of 4,096
  // bytes make 4,096,000,000, which is then capped at 2,147,483,647.
  unsigned long long bytes = static_cast<unsigned long long>(sv.f_bavail) * sv.f_frsize;
  return bytes > static_cast<unsigned long long>(INT32_MAX) ? INT32_MAX
                                                            : static_cast<std::int32_t>(bytes);
}

WriteBehind& Dos::Behind() {
  if (!write_behind_) write_behind_ = std::make_unique<WriteBehind>();
  return *write_behind_;
}

void Dos::CloseAll() {
  // The loop runs over a copy, so changes to open_files_ during a release cannot upset it. The
  // file layer ends last because record files release and keep their handles through it.
  const std::vector<RecordFile*> files = open_files_;
  for (RecordFile* f : files) f->Release();
  if (write_behind_) write_behind_->End();
  files_->End();
}

void Dos::CloseKeptFiles() { files_->Clear(); }

int Dos::WriteHeldBytes() {
  files_->WriteHeld();
  // Leaves held_error_told_ alone, so the next Begin still turns the failure into a result.
  return files_->HeldWriteError();
}

void Dos::SetKeepFiles(bool keep) {
  files_->End();
  files_ = keep ? MakeKeptFiles(&watch_kept_) : MakePlainFiles();
  keeps_files_ = keep;
}

}  // namespace orv
