// The handles kept after DOS closes (see RecordFile), the kernel's watches on them and
// the leases of the small ones. All of the file layer's process-wide state is here: the
// count of the kernel's word and the table of leased handles, which the handler of
// SIGIO (the one signal both come with) reads and writes.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/host_calls.h"

namespace orv {

namespace fs = std::filesystem;

using dos_host::StatusOfPath;

namespace {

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

}  // namespace

// The kept layer: a few handles of DOS-closed files, the least recently closed first.
class KeptFiles final : public HostFileCache {
 public:
  explicit KeptFiles(const bool* watch) : watch_kept_files_(watch) {}
  ~KeptFiles() override { End(); }
  bool Take(std::string_view name, bool writable, KeptFile* out, struct stat* st) override;
  void Keep(KeptFile f) override;
  void Clear() override;
  void End() override {
    Clear();
    StopWatching();
    watch_failed_ = false;  // a later start may watch again
  }
  int Release(HostHandle& h) override;

 private:
  static constexpr std::size_t kKeptFiles = 4;
  // A small file kept is leased from the kernel, so that no other program can open it or
  // shorten it without the kernel telling this one first, and its bytes read into the
  // buffer then stay true from one open to the next. The lease is let go at once when the
  // kernel asks for it back (the other program then goes on), and the buffer is no longer
  // trusted. Leases come with watches: where none can be had, nothing is leased.
  void Lease(KeptFile& f);
  static void Unlease(int& lease);
  // The kernel's word on the kept files: a watch on each kept file (its names, links,
  // mode, owner) and on its folder (moved or removed), so that a reused handle needs
  // no look at its path. Watches go with the handle while the file is open again, and
  // end when the handle is really closed. Without watches (none to be had, or word was
  // lost) each reuse looks at the path instead.
  void Watch(KeptFile& f);
  void Unwatch(int watch);
  // Takes the word the kernel has given since the last look: the watches it names
  // are changed for good.
  void ReadWatches();
  bool Changed(int watch, int dir_watch) const {
    return watch < 0 || changed_watches_.count(watch) != 0 ||
           (dir_watch >= 0 && changed_watches_.count(dir_watch) != 0);
  }
  void StopWatching();

  const bool* watch_kept_files_;
  std::vector<KeptFile> kept_;  // least recently closed first
  int watch_fd_ = -1;
  bool watch_failed_ = false;  // no watches can be had: reuses look at the path
  std::map<std::filesystem::path, int> dir_watches_;
  std::set<int> changed_watches_;
  unsigned watch_word_seen_ = 0;  // the count of signals with word when last looked
};

// The plain layer: every handle is closed at the DOS close.
class PlainFiles final : public HostFileCache {
 public:
  bool Take(std::string_view, bool, KeptFile*, struct stat*) override { return false; }
  void Keep(KeptFile f) override { Release(f.h); }
  void Clear() override {}
  int Release(HostHandle& h) override {
    if (h.fd < 0) return 0;
    const int r = ::close(h.fd);
    h.fd = -1;
    return r;
  }
};

bool Dos::KeepFilesByDefault() {
  const char* v = std::getenv("ORV_KEEP_FILES");
  return v == nullptr || std::string_view(v) != "0";
}

unsigned dos_host::KernelWordCount() { return g_watch_word.load(std::memory_order_acquire); }

std::unique_ptr<HostFileCache> MakePlainFiles() { return std::make_unique<PlainFiles>(); }
std::unique_ptr<HostFileCache> MakeKeptFiles(const bool* watch) {
  return std::make_unique<KeptFiles>(watch);
}

void KeptFiles::Clear() {
  for (KeptFile& k : kept_) Release(k.h);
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

int KeptFiles::Release(HostHandle& h) {
  if (h.fd < 0) return 0;
  Unlease(h.lease);
  const int r = ::close(h.fd);
  h.fd = -1;
  Unwatch(h.watch);
  h.watch = h.dir_watch = -1;
  return r;
}

void KeptFiles::Keep(KeptFile f) {
  auto same = std::find_if(kept_.begin(), kept_.end(),
                           [&f](const KeptFile& k) { return k.name == f.name; });
  if (same != kept_.end()) {
    Release(same->h);
    kept_.erase(same);
  } else if (kept_.size() == kKeptFiles) {
    Release(kept_.front().h);
    kept_.erase(kept_.begin());
  }
  if (f.h.watch < 0) {
    Watch(f);
  } else if (watch_fd_ < 0 || Changed(f.h.watch, f.h.dir_watch)) {
    // Changed while it was open (or the word was lost): the next open looks it up anew.
    Release(f.h);
    return;
  }
  // The buffer's bytes stay the file's while the lease has held since they were read;
  // a lease asked back (or none yet) is taken anew, and the buffer then starts empty.
  if (f.h.lease < 0 || g_watch_word.load(std::memory_order_acquire) != f.h.lease_word) {
    Unlease(f.h.lease);
    if (f.h.watch >= 0 && f.h.reaches <= kLeasedBytes) Lease(f);
    f.buffer.clear();
  }
  kept_.push_back(std::move(f));
}

void KeptFiles::Lease(KeptFile& f) {
  if (watch_fd_ < 0) return;  // the signal that asks for it back has no handler yet
  int slot = 0;
  for (int expected = 0; slot < kLeaseSlots; ++slot, expected = 0)
    if (g_leased[slot].compare_exchange_strong(expected, f.h.fd + 1)) break;
  if (slot == kLeaseSlots) return;
  // Counted before the lease is taken: a lease asked back at once moves the count.
  f.h.lease_word = g_watch_word.load(std::memory_order_acquire);
  if (::fcntl(f.h.fd, F_SETLEASE, f.writable ? F_WRLCK : F_RDLCK) != 0) {
    g_leased[slot].store(0, std::memory_order_release);
    return;
  }
  f.h.lease = slot;
}

void KeptFiles::Unlease(int& lease) {
  if (lease < 0) return;
  g_leased[lease].store(0, std::memory_order_release);
  lease = -1;
}

bool KeptFiles::Take(std::string_view name, bool writable, KeptFile* out, struct stat* st) {
  auto it = std::find_if(kept_.begin(), kept_.end(),
                         [name](const KeptFile& k) { return k.name == name; });
  if (it == kept_.end()) return false;
  // Taken out first: a look at the watches may close every kept handle.
  *out = std::move(*it);
  kept_.erase(it);
  KeptFile& k = *out;
  bool same = false;
  if (k.h.watch >= 0) {
    // No word from the kernel: the name still leads to this file, with its mode and
    // owner. Its size is asked for when it is needed (st_size -1), since a write from
    // outside may have changed it.
    const unsigned word = g_watch_word.load(std::memory_order_acquire);
    if (word != watch_word_seen_) {
      watch_word_seen_ = word;
      ReadWatches();
    }
    if (watch_fd_ >= 0 && !Changed(k.h.watch, k.h.dir_watch)) {
      *st = {};
      st->st_dev = k.h.id.dev;
      st->st_ino = k.h.id.ino;
      st->st_mode = k.h.id.mode;
      st->st_uid = k.h.id.uid;
      st->st_gid = k.h.id.gid;
      st->st_nlink = k.h.links;
      st->st_size = -1;
      same = true;
    }
  } else {
    // One status read of the path: the proof that opening the name now would open this
    // same file.
    same = StatusOfPath(k.h.path, st) == 0 && S_ISREG(st->st_mode) && HostFileId::Of(*st) == k.h.id;
  }
  if (same && (k.writable || !writable)) return true;
  Release(k.h);
  return false;
}

void KeptFiles::Watch(KeptFile& f) {
  if (watch_failed_ || !*watch_kept_files_) return;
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
  const fs::path dir = f.h.path.parent_path();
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
  const int watch = ::inotify_add_watch(
      watch_fd_, f.h.path.c_str(),
      IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW | IN_MASK_CREATE);
  if (watch < 0) return;
  // The watch is on what the path names now: its word counts only when that is still
  // the file of the handle.
  struct stat st;
  if (StatusOfPath(f.h.path, &st) != 0 || HostFileId::Of(st) != f.h.id) {
    ::inotify_rm_watch(watch_fd_, watch);
    return;
  }
  f.h.watch = watch;
  f.h.dir_watch = dir_watch;
}

void KeptFiles::Unwatch(int watch) {
  if (watch < 0 || watch_fd_ < 0) return;
  ::inotify_rm_watch(watch_fd_, watch);
  changed_watches_.erase(watch);
}

void KeptFiles::ReadWatches() {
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
        Clear();
        StopWatching();
        watch_failed_ = true;
        return;
      }
      changed_watches_.insert(e->wd);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
    }
  }
}

void KeptFiles::StopWatching() {
  if (watch_fd_ >= 0) ::close(watch_fd_);
  watch_fd_ = -1;
  dir_watches_.clear();
  changed_watches_.clear();
}

}  // namespace orv
