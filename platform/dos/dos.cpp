#include "platform/dos/dos.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/stop_signal.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && Upper(a) == Upper(b);
}

// The last part of a DOS name, upper-cased.
std::string BaseName(std::string_view name) {
  auto p = name.find_last_of("\\/:");
  return Upper(p == std::string_view::npos ? name : name.substr(p + 1));
}

std::vector<std::string> SplitPath(std::string_view s) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == '\\' || c == '/') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

bool Exists(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

bool IsReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// The status of a file without its times: what an open needs (kind, identity, mode,
// owner, size). Asking for a file's change time makes the file system keep that time
// to the nanosecond from then on, so that every later write must note the file's
// change anew; the employee file is written for every pay.
int StatusWithoutTimes(int dirfd, const char* path, int flags, struct stat* st) {
  struct statx x;
  constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID |
                              STATX_INO | STATX_SIZE;
  if (::statx(dirfd, path, flags, kWanted, &x) != 0) return -1;
  *st = {};
  st->st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  st->st_ino = x.stx_ino;
  st->st_mode = x.stx_mode;
  st->st_nlink = x.stx_nlink;
  st->st_uid = x.stx_uid;
  st->st_gid = x.stx_gid;
  st->st_size = static_cast<off_t>(x.stx_size);
  return 0;
}
int StatusOfPath(const fs::path& p, struct stat* st) {
  return StatusWithoutTimes(AT_FDCWD, p.c_str(), AT_SYMLINK_NOFOLLOW, st);
}
int StatusOfHandle(int fd, struct stat* st) {
  return StatusWithoutTimes(fd, "", AT_EMPTY_PATH, st);
}

// The kernel's word on watched files comes as a signal, so that looking for it costs
// nothing while there is none: the handler only counts, and each Dos reads its own
// watches when the count has moved since it last looked.
std::atomic<unsigned> g_watch_word{0};
// The leased handles of every Dos, as the handle's number + 1 (0: a free place). The
// kernel asks for a lease back with the same signal as the watches' word: the handler
// counts the word first, so that a buffer trusted after the count was looked at was
// still leased then, and then lets every lease go at once, so that the other program
// never waits on this one.
constexpr int kLeaseSlots = 16;
std::atomic<int> g_leased[kLeaseSlots];
extern "C" void OnWatchWord(int) {
  const int saved_errno = errno;  // the code it interrupts may be about to read it
  g_watch_word.fetch_add(1, std::memory_order_release);
  for (std::atomic<int>& slot : g_leased) {
    const int fd = slot.load(std::memory_order_acquire) - 1;
    if (fd >= 0) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  }
  errno = saved_errno;
}

bool SignalOnWord(int fd) {
  static const bool handled = [] {
    struct sigaction sa {};
    sa.sa_handler = OnWatchWord;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGIO, &sa, nullptr) == 0;
  }();
  if (!handled || ::fcntl(fd, F_SETOWN, ::getpid()) != 0) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_ASYNC) == 0;
}

// Opens a host file without its access time being kept up: a record read after a write
// (the employee file on every pay) would otherwise make the file system note the
// file's change once more. Only a file's owner may ask that; for others the file is
// opened as it is.
int OpenOnce(const char* path, int flags, mode_t mode) {
  int fd = ::open(path, flags | O_NOATIME, mode);
  if (fd < 0 && errno == EPERM) fd = ::open(path, flags, mode);
  return fd;
}

// While another program holds a lease on the file, the kernel asks it to let go and an
// open must wait for that (up to the kernel's lease-break time, 45 s by default). The
// open is tried without waiting and again every few ms; a wait longer than
// kSayWaitAfter is said (`on_wait`, with the file's name), and said to be over.
constexpr std::chrono::milliseconds kSayWaitAfter{2000};

int OpenWithoutAccessTimes(const char* path, int flags, mode_t mode,
                           const Dos::WaitNotice* on_wait = nullptr, std::string_view name = {}) {
  int fd = OpenOnce(path, flags | O_NONBLOCK, mode);
  if (fd >= 0 || errno != EWOULDBLOCK) return fd;
  // A lease of this program's own (a kept file) is let go by the handler of the signal
  // that came with the refusal, before the open returned: the next try opens at once.
  fd = OpenOnce(path, flags | O_NONBLOCK, mode);
  if (fd >= 0 || errno != EWOULDBLOCK) return fd;
  const auto start = std::chrono::steady_clock::now();
  bool said = false;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    fd = OpenOnce(path, flags | O_NONBLOCK, mode);
    if (fd >= 0 || errno != EWOULDBLOCK) break;
    if (!said && on_wait && *on_wait && std::chrono::steady_clock::now() - start > kSayWaitAfter) {
      (*on_wait)(name, true);
      said = true;
    }
  }
  const int e = errno;
  if (said) (*on_wait)(name, false);
  errno = e;
  return fd;
}

}  // namespace

DriveMap DriveMap::Parse(std::string_view setting) {
  DriveMap m;
  std::string item;
  auto take = [&m](std::string_view it) {
    while (!it.empty() && it.front() == ' ') it.remove_prefix(1);
    if (it.size() < 3 || it[1] != '=') return;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(it[0])));
    if (letter < 'A' || letter > 'Z') return;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(std::string(it.substr(2))), ec);
    if (!ec) m.roots[letter] = p.lexically_normal();
  };
  for (char c : setting) {
    if (c == ';' || c == ',') {
      take(item);
      item.clear();
    } else {
      item += c;
    }
  }
  take(item);
  return m;
}

DriveMap DriveMap::FromEnvironment() {
  const char* v = std::getenv("ORV_DRIVES");
  return v ? Parse(v) : DriveMap{};
}

Dos::Dos(DriveMap map, fs::path cwd) : map_(std::move(map)) {
  std::error_code ec;
  if (cwd.empty()) cwd = fs::current_path(ec);
  cwd = fs::absolute(cwd, ec).lexically_normal();
  for (auto& [letter, root] : map_.roots) {
    fs::path rel = cwd.lexically_relative(root);
    if (!rel.empty() && *rel.begin() != "..") {
      current_drive_ = letter;
      cur_dir_[letter] = rel == "." ? "" : rel.generic_string();
      return;
    }
  }
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (!map_.roots.count(letter)) {
      map_.roots[letter] = cwd;
      current_drive_ = letter;
      return;
    }
  }
}

Dos::~Dos() { CloseAll(); }

std::uint16_t Dos::IoResult() {
  std::uint16_t r = pending_;
  pending_ = 0;
  return r;
}

std::uint16_t Dos::DropResult() {
  std::uint16_t r = IoResult();
  if (r != 0 && failures_ > 0) --failures_;
  critical_happened_ = false;
  critical_code_ = 0;
  return r;
}

std::uint16_t Dos::DropResult(std::initializer_list<std::uint16_t> expected) {
  const bool critical = critical_happened_;
  std::uint16_t r = IoResult();
  bool known = !critical && std::find(expected.begin(), expected.end(), r) != expected.end();
  if (r != 0 && known && failures_ > 0) --failures_;
  critical_happened_ = false;
  critical_code_ = 0;
  return r;
}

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
  if (e.critical >= 0) {
    critical_happened_ = true;
    critical_code_ = e.critical;
  }
  SetPending(e.code ? e.code : doserr::kAccessDenied);
}

bool Dos::Begin(DosOp op, std::string_view name) {
  StopIfAsked();  // a safe point: no operation is under way
  if (pending_ != 0) return false;
  ++op_count_;
  if (op_log) op_log->push_back(op);
  current_name_.assign(name);
  for (const Fault& f : faults_) {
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
  if (allow_change && (!allow_change(p) || (!to.empty() && !allow_change(to)))) {
    errno = EACCES;
    return false;
  }
  if (trace && !trace->Note(op, p, to)) return false;
  // What the next flush of the written files has to reach (noted before the change: one
  // that then fails costs a flush, never a missed one).
  if (op == "write" || op == "create") unsynced_.insert(p);
  if (op == "create" || op == "unlink" || op == "rename") unsynced_dirs_.insert(p.parent_path());
  if (op == "rename") {
    unsynced_dirs_.insert(to.parent_path());
    if (unsynced_.erase(p)) unsynced_.insert(to);
  }
  return true;
}

int Dos::SyncWritten() {
  int first = 0;
  for (const fs::path& p : written_) {
    if (!unsynced_.count(p)) continue;  // flushed since it last changed
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const int e = host::SyncFile(p, trace);
    if (e != 0) {
      if (first == 0) first = e;
      continue;
    }
    // A file still open with writes under way stays due: what it writes next is flushed
    // by the next call.
    const bool writing = std::any_of(open_files_.begin(), open_files_.end(), [&p](const RecordFile* f) {
      return f->wrote_ && f->host_path_ == p;
    });
    if (!writing) unsynced_.erase(p);
  }
  for (auto d = unsynced_dirs_.begin(); d != unsynced_dirs_.end();) {
    const int e = host::SyncDir(*d, trace);
    if (e != 0 && first == 0) first = e;
    d = e == 0 ? unsynced_dirs_.erase(d) : std::next(d);
  }
  return first;
}

fs::path Dos::RootOf(char drive) const {
  auto it = map_.roots.find(drive);
  return it == map_.roots.end() ? fs::path() : it->second;
}

bool Dos::DriveExists(char letter) const {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return map_.roots.count(letter) != 0;
}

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
  fs::path root;
  std::vector<std::string> parts;
  if (!PathParts(name, &root, &parts)) return std::nullopt;
  fs::path cur = root;
  bool missing = false;
  for (const std::string& p : parts) {
    if (!missing && Exists(cur / p)) {
      cur /= p;
      continue;
    }
    if (!missing) {
      std::error_code ec;
      fs::path match;
      for (fs::directory_iterator it(cur, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (SameIgnoringCase(n, p) && (match.empty() || n < match.filename().string()))
          match = it->path();
      }
      if (!match.empty()) {
        cur = match;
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
    attr_failure_ = DosError{pending_, critical_happened_ && !had_critical ? critical_code_ : -1};
    pending_ = 0;
    critical_happened_ = had_critical;
    critical_code_ = had_critical_code;
    return false;
  }
  auto p = HostPath(name);
  struct stat st;
  if (!p || name.empty()) return false;
  if (::stat(p->c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      ++failures_;
      attr_failure_ = DosErrorOf(errno, false);
    }
    return false;
  }
  if (attr) *attr = static_cast<std::uint8_t>((IsReadOnly(st) ? 0x01 : 0) | (S_ISDIR(st.st_mode) ? 0x10 : 0x20));
  return true;
}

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
  auto p = HostPath(name);
  if (!p) return Fail({doserr::kPathNotFound});
  struct stat st;
  if (::lstat(p->c_str(), &st) != 0) return Fail(DosErrorOf(errno, false));
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st))) return Fail({doserr::kAccessDenied});
  if (!MayChange("unlink", *p)) return Fail(DosErrorOf(errno, true));
  if (::unlink(p->c_str()) != 0) return Fail(DosErrorOf(errno, true));
  written_.erase(*p);
}

void Dos::Rename(std::string_view from, std::string_view to) {
  if (!Begin(DosOp::kRename, from)) return;
  CloseKeptFiles();
  auto a = HostPath(from);
  auto b = HostPath(to);
  if (!a || !b) return Fail({doserr::kPathNotFound});
  auto drive_of = [this](std::string_view n) {
    return n.size() >= 2 && n[1] == ':' ? static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])))
                                        : current_drive_;
  };
  if (drive_of(from) != drive_of(to)) return Fail({doserr::kNotSameDevice});
  struct stat st;
  if (::lstat(a->c_str(), &st) != 0) return Fail(DosErrorOf(errno, false));
  // DOS never renames onto an existing name; the host would silently replace it.
  std::error_code same_ec;
  if (Exists(*b) && !(fs::equivalent(*a, *b, same_ec))) return Fail({doserr::kAccessDenied});
  if (!MayChange("rename", *a, *b)) return Fail(DosErrorOf(errno, true));
  if (::rename(a->c_str(), b->c_str()) != 0) return Fail(DosErrorOf(errno, true));
  if (written_.erase(*a)) written_.insert(*b);
}

void Dos::MkDir(std::string_view name) {
  if (!Begin(DosOp::kMkDir, name)) return;
  CloseKeptFiles();
  auto p = HostPath(name);
  if (!p) return Fail({doserr::kPathNotFound});
  if (::mkdir(p->c_str(), 0777) != 0) Fail(errno == ENOENT ? DosError{doserr::kPathNotFound} : DosErrorOf(errno, true));
}

void Dos::ChDir(std::string_view name) {
  if (!Begin(DosOp::kChDir, name)) return;
  CloseKeptFiles();
  char drive = current_drive_;
  if (name.size() >= 2 && name[1] == ':') drive = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (!DriveExists(drive)) return Fail({doserr::kInvalidDrive});
  auto p = HostPath(name);
  struct stat st;
  if (!p || ::stat(p->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail({doserr::kPathNotFound});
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
  unsigned long long bytes = static_cast<unsigned long long>(sv.f_bavail) * sv.f_frsize;
  return bytes > static_cast<unsigned long long>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(bytes);
}

void Dos::CloseAll() {
  const std::vector<RecordFile*> files = open_files_;
  for (RecordFile* f : files) f->Release();
  CloseKeptFiles();
  StopWatching();
  watch_failed_ = false;  // a later start may watch again
}

void Dos::CloseKeptFiles() {
  for (KeptFile& k : kept_) Forget(k);
  kept_.clear();
  // The folders' watches go too, and count as changed for a file still open that was
  // kept under them: its next keep looks at it anew. Watches that end long before the
  // end of the program cost nothing then (the kernel frees them in the background,
  // where the end of the last of them would make the program's end wait for it).
  if (watch_fd_ >= 0) {
    for (const auto& [dir, watch] : dir_watches_) {
      ::inotify_rm_watch(watch_fd_, watch);
      changed_watches_.insert(watch);
    }
  }
  dir_watches_.clear();
}

void Dos::Forget(KeptFile& k) {
  Unlease(k.lease);
  ::close(k.fd);
  Unwatch(k.watch);
}

void Dos::Keep(KeptFile f) {
  auto same = std::find_if(kept_.begin(), kept_.end(),
                           [&f](const KeptFile& k) { return k.name == f.name; });
  if (same != kept_.end()) {
    Forget(*same);
    kept_.erase(same);
  } else if (kept_.size() == kKeptFiles) {
    Forget(kept_.front());
    kept_.erase(kept_.begin());
  }
  if (f.watch < 0) {
    Watch(f);
  } else if (watch_fd_ < 0 || Changed(f.watch, f.dir_watch)) {
    // Changed while it was open (or the word was lost): the next open looks it up anew.
    Forget(f);
    return;
  }
  // The buffer's bytes stay the file's while the lease has held since they were read;
  // a lease asked back (or none yet) is taken anew, and the buffer then starts empty.
  if (f.lease < 0 || g_watch_word.load(std::memory_order_acquire) != f.lease_word) {
    Unlease(f.lease);
    if (f.watch >= 0 && f.reaches <= kLeasedBytes) Lease(f);
    f.buffer.clear();
  }
  kept_.push_back(std::move(f));
}

void Dos::Lease(KeptFile& f) {
  if (watch_fd_ < 0) return;  // the signal that asks for it back has no handler yet
  int slot = 0;
  for (int expected = 0; slot < kLeaseSlots; ++slot, expected = 0)
    if (g_leased[slot].compare_exchange_strong(expected, f.fd + 1)) break;
  if (slot == kLeaseSlots) return;
  // Counted before the lease is taken: a lease asked back at once moves the count.
  f.lease_word = g_watch_word.load(std::memory_order_acquire);
  if (::fcntl(f.fd, F_SETLEASE, f.writable ? F_WRLCK : F_RDLCK) != 0) {
    g_leased[slot].store(0, std::memory_order_release);
    return;
  }
  f.lease = slot;
}

void Dos::Unlease(int& lease) {
  if (lease < 0) return;
  g_leased[lease].store(0, std::memory_order_release);
  lease = -1;
}

bool Dos::TakeKept(std::string_view name, bool writable, KeptFile* out, struct stat* st) {
  auto it = std::find_if(kept_.begin(), kept_.end(),
                         [name](const KeptFile& k) { return k.name == name; });
  if (it == kept_.end()) return false;
  // Taken out first: a look at the watches may close every kept handle.
  *out = std::move(*it);
  kept_.erase(it);
  KeptFile& k = *out;
  bool same = false;
  if (k.watch >= 0) {
    // No word from the kernel: the name still leads to this file, with its mode and
    // owner. Its size is asked for when it is needed (st_size -1), since a write from
    // outside may have changed it.
    const unsigned word = g_watch_word.load(std::memory_order_acquire);
    if (word != watch_word_seen_) {
      watch_word_seen_ = word;
      ReadWatches();
    }
    if (watch_fd_ >= 0 && !Changed(k.watch, k.dir_watch)) {
      *st = {};
      st->st_dev = k.id.dev;
      st->st_ino = k.id.ino;
      st->st_mode = k.id.mode;
      st->st_uid = k.id.uid;
      st->st_gid = k.id.gid;
      st->st_nlink = k.links;
      st->st_size = -1;
      same = true;
    }
  } else {
    // One status read of the path: the proof that opening the name now would open this
    // same file.
    same = StatusOfPath(k.path, st) == 0 && S_ISREG(st->st_mode) && HostFileId::Of(*st) == k.id;
  }
  if (same && (k.writable || !writable)) return true;
  Forget(k);
  return false;
}

void Dos::Watch(KeptFile& f) {
  if (watch_failed_ || !watch_kept_files) return;
  if (watch_fd_ < 0) {
    watch_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_fd_ < 0 || !SignalOnWord(watch_fd_)) {
      StopWatching();
      watch_failed_ = true;
      return;
    }
  }
  ReadWatches();
  if (watch_fd_ < 0) return;
  const fs::path dir = f.path.parent_path();
  int dir_watch = -1;
  auto it = dir_watches_.find(dir);
  if (it != dir_watches_.end() && !changed_watches_.count(it->second)) {
    dir_watch = it->second;
  } else {
    dir_watch =
        ::inotify_add_watch(watch_fd_, dir.c_str(), IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR);
    if (dir_watch < 0) return;
    dir_watches_[dir] = dir_watch;
  }
  // A file that another name of it watches already goes without (its word would end
  // with the other name's).
  const int watch = ::inotify_add_watch(watch_fd_, f.path.c_str(),
                                        IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW |
                                            IN_MASK_CREATE);
  if (watch < 0) return;
  // The watch is on what the path names now: its word counts only when that is still
  // the file of the handle.
  struct stat st;
  if (StatusOfPath(f.path, &st) != 0 || HostFileId::Of(st) != f.id) {
    ::inotify_rm_watch(watch_fd_, watch);
    return;
  }
  f.watch = watch;
  f.dir_watch = dir_watch;
}

void Dos::Unwatch(int watch) {
  if (watch < 0 || watch_fd_ < 0) return;
  ::inotify_rm_watch(watch_fd_, watch);
  changed_watches_.erase(watch);
}

void Dos::ReadWatches() {
  if (watch_fd_ < 0) return;
  alignas(struct inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = ::read(watch_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nothing more to tell
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
      if (e->mask & IN_Q_OVERFLOW) {
        // Word was lost: nothing kept can be trusted any more, and reuses look at the
        // path from now on.
        CloseKeptFiles();
        StopWatching();
        watch_failed_ = true;
        return;
      }
      changed_watches_.insert(e->wd);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
    }
  }
}

void Dos::StopWatching() {
  if (watch_fd_ >= 0) ::close(watch_fd_);
  watch_fd_ = -1;
  dir_watches_.clear();
  changed_watches_.clear();
}

// ---------------------------------------------------------------------------

RecordFile::RecordFile(Dos& dos) : dos_(dos) {}

RecordFile::~RecordFile() { Release(); }

void RecordFile::Assign(std::string_view name) { name_.assign(name.substr(0, 79)); }

void RecordFile::Release() {
  if (fd_ < 0) return;
  FlushBuffer();
  Dos::Unlease(lease_);
  ::close(fd_);
  dos_.Unwatch(watch_);
  watch_ = dir_watch_ = -1;
  fd_ = -1;
  buf_.clear();
  std::erase(dos_.open_files_, this);
}

void RecordFile::Open(bool create, std::uint16_t record_size, bool read_only, bool only_reading) {
  if (!dos_.Begin(create ? DosOp::kCreate : DosOp::kOpen, name_)) return;
  if (fd_ >= 0) Release();  // opening an open file closes it first
  if (record_size == 0) return dos_.Fail({doserr::kFileNotAssigned});
  if (name_.empty()) return dos_.Fail({doserr::kPathNotFound});
  struct stat ost;
  int fd = -1;
  bool via_link = false;
  bool keepable = false;  // opened under the name as spelt
  bool noted_written = false;
  int watch = -1, dir_watch = -1;  // a kept handle's watches
  std::uint64_t reaches = 0;       // how far a kept handle knew the file to reach
  int lease = -1;                  // a kept handle's lease
  unsigned lease_word = 0;
  bool buffer_true = false;  // a kept handle's buffer holds the file's bytes
  std::uint64_t buffer_start = 0;
  fs::path host;
  if (create) {
    dos_.CloseKeptFiles();
    // A file is created anew, never truncated in place: an existing file (or a link
    // of that name) is removed first, so that neither a link's target nor another
    // name of the same file is ever overwritten.
    auto p = dos_.HostPath(name_);
    if (!p) return dos_.Fail({doserr::kPathNotFound});
    struct stat st;
    if (::lstat(p->c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnly(st))) return dos_.Fail({doserr::kAccessDenied});
      if (!dos_.MayChange("unlink", *p)) return dos_.Fail(DosErrorOf(errno, true));
      if (::unlink(p->c_str()) != 0) return dos_.Fail(DosErrorOf(errno, true));
    }
    if (!dos_.MayChange("create", *p)) return dos_.Fail(DosErrorOf(errno, true));
    fd = OpenWithoutAccessTimes(p->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0666);
    if (fd < 0) {
      DosError e = DosErrorOf(errno, false);
      if (errno == ENOENT) e.code = doserr::kPathNotFound;
      return dos_.Fail(e);
    }
    StatusOfHandle(fd, &ost);
    host = *p;
    dos_.written_.insert(host);
    noted_written = true;
    keepable = dos_.SpeltPath(name_) == host;
  } else {
    const int flags = (read_only || only_reading ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    // Opens a path without following a link; a link is then opened where it points,
    // for reading only.
    auto open_at = [&](const fs::path& path) {
      int f = OpenWithoutAccessTimes(path.c_str(), flags | O_NOFOLLOW, 0666, &dos_.on_wait, name_);
      if (f < 0 && errno == ELOOP) {
        f = OpenWithoutAccessTimes(path.c_str(), flags, 0666, &dos_.on_wait, name_);
        via_link = f >= 0;
      }
      return f;
    };
    // The handle kept from the last DOS close of this name, while the name still leads
    // to that file. Otherwise an existing file is opened first, under its name as
    // spelt, and then looked at: that spares the lookups of the name on each open
    // (files read and written record by record are opened very often). When the name
    // as spelt opens, the case-insensitive resolution would have found that same file.
    // Opening without truncating changes nothing, so a file that may not be opened is
    // closed again; any failure to open is resolved and told apart below as before.
    Dos::KeptFile kept;
    if (dos_.TakeKept(name_, !read_only && !only_reading, &kept, &ost)) {
      fd = kept.fd;
      host.swap(kept.path);
      noted_written = kept.noted_written;
      keepable = true;
      watch = kept.watch;
      dir_watch = kept.dir_watch;
      reaches = kept.reaches;
      lease = kept.lease;
      lease_word = kept.lease_word;
      // Its room, so that a file opened for every record costs no allocation; and while
      // the file has been leased since, its bytes.
      buf_.swap(kept.buffer);
      buffer_true =
          !buf_.empty() && g_watch_word.load(std::memory_order_acquire) == kept.lease_word;
      buffer_start = kept.buffer_start;
    } else if (auto spelt = dos_.SpeltPath(name_)) {
      fd = open_at(*spelt);
      host = *spelt;
      if (fd >= 0) StatusOfHandle(fd, &ost);
      keepable = fd >= 0;
    }
    if (fd >= 0) {
      if (S_ISDIR(ost.st_mode) || (IsReadOnly(ost) && !read_only)) {
        Dos::Unlease(lease);
        ::close(fd);
        dos_.Unwatch(watch);
        return dos_.Fail({doserr::kAccessDenied});
      }
    }
    if (fd < 0) {
      auto p = dos_.HostPath(name_);
      if (!p) return dos_.Fail({doserr::kPathNotFound});
      struct stat st;
      bool exists = ::stat(p->c_str(), &st) == 0;
      if (exists && (S_ISDIR(st.st_mode) || (IsReadOnly(st) && !read_only)))
        return dos_.Fail({doserr::kAccessDenied});
      if (!exists) {
        struct stat dst;
        bool dir_ok = ::stat(p->parent_path().c_str(), &dst) == 0 && S_ISDIR(dst.st_mode);
        return dos_.Fail({dir_ok ? doserr::kFileNotFound : doserr::kPathNotFound});
      }
      via_link = false;
      keepable = false;  // found by another spelling: a later open resolves the name again
      fd = open_at(*p);
      if (fd < 0) {
        DosError e = DosErrorOf(errno, false);
        if (errno == ENOENT) e.code = doserr::kPathNotFound;
        return dos_.Fail(e);
      }
      StatusOfHandle(fd, &ost);
      host = *p;
    }
  }
  fd_ = fd;
  host_path_.swap(host);
  via_link_ = via_link;
  wrote_ = false;
  noted_written_ = noted_written;
  keepable_ = keepable && !via_link;
  id_ = Dos::HostFileId::Of(ost);
  links_ = ost.st_nlink;
  watch_ = watch;
  dir_watch_ = dir_watch;
  record_size_ = record_size;
  read_only_ = read_only || only_reading;
  pos_ = 0;
  size_known_ = ost.st_size >= 0;
  size_ = size_known_ ? static_cast<std::uint64_t>(ost.st_size) : 0;
  reaches_ = size_known_ ? size_ : reaches;
  lease_ = lease;
  lease_word_ = lease_word;
  if (buffer_true) {
    buf_start_ = buffer_start;
  } else {
    buf_.clear();
    buf_start_ = 0;
  }
  dirty_lo_ = dirty_hi_ = 0;
  read_ahead_ = kBufferBytes;
  sought_away_ = false;
  dos_.open_files_.push_back(this);
}

void RecordFile::Reset(std::uint16_t record_size) { Open(false, record_size); }
void RecordFile::ResetForReading(std::uint16_t record_size) { Open(false, record_size, true); }
void RecordFile::ResetOnlyReading(std::uint16_t record_size) {
  Open(false, record_size, false, true);
}
void RecordFile::Rewrite(std::uint16_t record_size) { Open(true, record_size); }

bool RecordFile::FlushBuffer() {
  if (dirty_hi_ <= dirty_lo_) return true;
  const std::uint8_t* p = buf_.data() + (dirty_lo_ - buf_start_);
  std::uint64_t off = dirty_lo_, left = dirty_hi_ - dirty_lo_;
  dirty_lo_ = dirty_hi_ = 0;
  while (left > 0) {
    ssize_t n = ::pwrite(fd_, p, left, static_cast<off_t>(off));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      dos_.Fail(n < 0 ? DosErrorOf(errno, true) : DosError{doserr::kDiskWriteError});
      return false;
    }
    p += n;
    off += static_cast<std::uint64_t>(n);
    left -= static_cast<std::uint64_t>(n);
  }
  reaches_ = std::max(reaches_, off);
  return true;
}

std::uint64_t RecordFile::Size() {
  if (!size_known_) {
    // The host file's end, or further where buffered writes reach.
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end >= 0) {
      reaches_ = static_cast<std::uint64_t>(end);
      size_ = std::max(size_, reaches_);
    }
    size_known_ = true;
  }
  return size_;
}

bool RecordFile::SplitFromOtherNames() {
  // The copy is made beside the file under a hidden name and renamed over it; the
  // handle then moves to the copy. Nothing is buffered for writing yet.
  std::string copy_name(1, '.');
  copy_name.append(host_path_.filename().string()).append(".split");
  const fs::path copy = host_path_.parent_path() / copy_name;
  ::unlink(copy.c_str());
  int e = host::CopyFile(host_path_, copy, dos_.trace);
  if (e == 0) e = host::RenameFile(copy, host_path_, dos_.trace);
  int fd = -1;
  struct stat st {};
  if (e == 0) {
    fd = OpenWithoutAccessTimes(host_path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666,
                                &dos_.on_wait, name_);
    if (fd < 0 || StatusOfHandle(fd, &st) != 0) e = errno;
  }
  if (e != 0) {
    if (fd >= 0) ::close(fd);
    ::unlink(copy.c_str());
    dos_.Fail(DosErrorOf(e, true));
    return false;
  }
  Dos::Unlease(lease_);
  ::close(fd_);
  fd_ = fd;
  // The old handle's watches were on the file that keeps the other names.
  dos_.Unwatch(watch_);
  watch_ = dir_watch_ = -1;
  id_ = Dos::HostFileId::Of(st);
  links_ = st.st_nlink;
  return true;
}

void RecordFile::Read(void* record) {
  if (!dos_.Begin(DosOp::kRead, name_)) return;
  if (fd_ < 0) return dos_.Fail({doserr::kFileNotOpen});
  std::uint64_t rs = record_size_;
  // A record held in the buffer is in the file; only another needs the file's size.
  const bool held = Holds(pos_);
  if (!held && pos_ + rs > Size()) return dos_.Fail({doserr::kDiskReadError});
  if (!held) {
    if (!FlushBuffer()) return;
    // Reading on where the window ends doubles the window; a read after a seek away
    // from it takes the one record.
    if (!buf_.empty() && pos_ == buf_start_ + buf_.size())
      read_ahead_ = std::min<std::uint64_t>(2 * read_ahead_, kBufferBytes);
    else if (sought_away_)
      read_ahead_ = rs;
    sought_away_ = false;
    std::uint64_t want = std::min<std::uint64_t>(std::max<std::uint64_t>(read_ahead_, rs), size_ - pos_);
    bool failed = false;
    const std::uint64_t got = ReadWhole() && Holds(pos_) ? rs : Fill(pos_, want, &failed);
    if (got < rs) {
      DosError e = got == 0 && errno != 0 ? DosErrorOf(errno, false) : DosError{};
      dos_.Fail(DosError{doserr::kDiskReadError, e.critical});
      return;
    }
  }
  std::memcpy(record, buf_.data() + (pos_ - buf_start_), rs);
  pos_ += rs;
}

void RecordFile::Write(const void* record) {
  if (!dos_.Begin(DosOp::kWrite, name_)) return;
  if (fd_ < 0) return dos_.Fail({doserr::kFileNotOpen});
  if (read_only_ || via_link_) return dos_.Fail({doserr::kAccessDenied});
  if (!wrote_) {
    if (!dos_.MayChange("write", host_path_)) return dos_.Fail(DosErrorOf(errno, true));
    if (links_ > 1 && !SplitFromOtherNames()) return;
    wrote_ = true;
    if (!noted_written_) dos_.written_.insert(host_path_);
    noted_written_ = true;
  }
  std::uint64_t rs = record_size_;
  // (A leased file read whole is written within its buffer.)
  bool fits = pos_ >= buf_start_ && pos_ <= buf_start_ + buf_.size() &&
              pos_ + rs <= buf_start_ + std::max({kBufferBytes, rs, buf_.size()});
  if (!fits) {
    if (!FlushBuffer()) return;
    buf_.clear();
    buf_start_ = pos_;
  }
  std::uint64_t at = pos_ - buf_start_;
  if (buf_.size() < at + rs) buf_.resize(at + rs);
  std::memcpy(buf_.data() + at, record, rs);
  if (dirty_hi_ <= dirty_lo_) {
    dirty_lo_ = pos_;
    dirty_hi_ = pos_ + rs;
  } else {
    dirty_lo_ = std::min(dirty_lo_, pos_);
    dirty_hi_ = std::max(dirty_hi_, pos_ + rs);
  }
  pos_ += rs;
  size_ = std::max(size_, pos_);
}

void RecordFile::Seek(std::int32_t record) {
  if (!dos_.Begin(DosOp::kSeek, name_)) return;
  if (fd_ < 0) return dos_.Fail({doserr::kFileNotOpen});
  if (record < 0) return dos_.Fail({doserr::kDiskReadError});
  pos_ = static_cast<std::uint64_t>(record) * record_size_;
  sought_away_ = pos_ < buf_start_ || pos_ > buf_start_ + buf_.size();
}

std::int32_t RecordFile::FileSize() {
  if (dos_.pending_ != 0) return 0;
  if (fd_ < 0) {
    dos_.Fail({doserr::kFileNotOpen});
    return 0;
  }
  return static_cast<std::int32_t>(Size() / record_size_);
}

long RecordFile::ReadForSize(std::int32_t record) {
  if (size_known_ || dos_.pending_ != 0 || fd_ < 0 || record < 0 || dirty_hi_ > dirty_lo_)
    return -1;
  const std::uint64_t at = static_cast<std::uint64_t>(record) * record_size_;
  if (Holds(at)) return static_cast<long>(record_size_);
  if (ReadWhole()) {
    sought_away_ = false;
    return static_cast<long>(
        at >= buf_.size() ? 0 : std::min<std::uint64_t>(record_size_, buf_.size() - at));
  }
  bool failed = false;
  const std::uint64_t got = Fill(at, record_size_, &failed);
  if (failed) {
    buf_.clear();
    return -1;
  }
  sought_away_ = false;
  return static_cast<long>(got);
}

bool RecordFile::ReadWhole() {
  if (lease_ < 0 || dirty_hi_ > dirty_lo_ ||
      g_watch_word.load(std::memory_order_acquire) != lease_word_)
    return false;
  const std::uint64_t size = Size();
  if (size == 0 || size > Dos::kLeasedBytes) return false;
  bool failed = false;
  if (Fill(0, size, &failed) == size) return true;
  buf_.clear();
  buf_start_ = 0;
  return false;
}

bool RecordFile::Holds(std::uint64_t at) const {
  return at >= buf_start_ && at + record_size_ <= buf_start_ + buf_.size();
}

std::uint64_t RecordFile::Fill(std::uint64_t at, std::uint64_t want, bool* failed) {
  buf_.resize(want);
  buf_start_ = at;
  std::uint64_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(fd_, buf_.data() + got, want - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) *failed = true;
    if (n <= 0) break;
    got += static_cast<std::uint64_t>(n);
  }
  buf_.resize(got);
  // What was read is there; a read that got less than it asked for found the end.
  if (got > 0) reaches_ = std::max(reaches_, at + got);
  if (got < want && !*failed) reaches_ = at + got;
  return got;
}

bool RecordFile::HasRecords(std::int32_t records) {
  // A whole or part record read at `records` proves the file reaches that far.
  if (records > 0 && ReadForSize(records) > 0) return true;
  return FileSize() >= records;
}

bool RecordFile::Reaches(std::int32_t records) {
  if (dos_.pending_ == 0 && fd_ >= 0 && records >= 0 &&
      static_cast<std::uint64_t>(records) * record_size_ <= std::max(reaches_, size_))
    return true;
  return FileSize() >= records;
}

bool RecordFile::EndsAt(std::int32_t records) {
  // A whole record there: the file goes on; a part of one: it ends in that record.
  const long got = ReadForSize(records);
  if (got > 0) return got < static_cast<long>(record_size_);
  return FileSize() == records;
}

std::int32_t RecordFile::FilePos() {
  if (dos_.pending_ != 0) return 0;
  if (fd_ < 0) {
    dos_.Fail({doserr::kFileNotOpen});
    return 0;
  }
  return static_cast<std::int32_t>(pos_ / record_size_);
}

bool RecordFile::Eof() {
  if (dos_.pending_ != 0 || fd_ < 0) return true;
  return pos_ / record_size_ >= Size() / record_size_;
}

void RecordFile::Close() {
  if (!dos_.Begin(DosOp::kClose, name_)) return;
  if (fd_ < 0) return dos_.Fail({doserr::kFileNotOpen});
  const bool ok = FlushBuffer();
  const int fd = fd_;
  fd_ = -1;
  std::erase(dos_.open_files_, this);
  // A program cannot be started while a handle is open on it for writing: the handle of
  // a file that may be a program (an archive on the distribution disks) is kept only
  // when it was opened for reading.
  if (ok && keepable_ && (read_only_ || (id_.mode & 0111) == 0)) {
    dos_.Keep({name_, std::move(host_path_), fd, !read_only_, noted_written_, id_, links_, watch_,
               dir_watch_, reaches_, std::move(buf_), lease_, lease_word_, buf_start_});
    buf_ = {};
    watch_ = dir_watch_ = lease_ = -1;
    return;
  }
  buf_.clear();
  Dos::Unlease(lease_);
  dos_.Unwatch(watch_);
  watch_ = dir_watch_ = -1;
  int r = ::close(fd);
  int e = errno;
  if (ok && r != 0) dos_.Fail(DosErrorOf(e, true));
}

}  // namespace orv
