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
#include <thread>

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
// The leased handles of every Dos: the handle's number + 1 (0: a free place), and the
// bytes its buffer holds unwritten (see HoldLease). The kernel asks for a lease back with
// the same signal as the watches' word: the handler counts the word first, so that a
// buffer trusted after the count was looked at was still leased then, and then writes
// what each leased buffer holds and lets every lease go at once, so that the other
// program never waits on this one and reads every byte written.
enum LeaseState : int {
  kUnleased,  // the place is being taken, or has no lease on it yet
  kLeased,    // leased, and the buffer is the handler's to write from
  kHeld,      // the main thread is changing the buffer
  kAsked,     // asked back while held: the main thread writes and lets go at HeldNow
  kWriting,   // the handler is writing the held bytes
  kGone,      // let go: the held bytes were written, or `error` says why not
};
struct LeaseSlot {
  std::atomic<int> fd1{0};
  std::atomic<int> state{kUnleased};
  // Where the buffer is and what it holds unwritten; changed only by the main thread,
  // and only while the place is not kLeased (the handler reads it only from kLeased on).
  const std::uint8_t* buffer = nullptr;
  std::uint64_t start = 0, lo = 0, hi = 0;
  int error = 0;  // the errno of the handler's write of them, or 0
};
constexpr int kLeaseSlots = 16;
LeaseSlot g_leased[kLeaseSlots];

// Writes bytes [lo, hi) of a file from a buffer that holds the file from byte `start`;
// the errno of a failure, or 0. (Called from the signal handler too.)
int WriteHeldBytes(int fd, const std::uint8_t* buffer, std::uint64_t start, std::uint64_t lo,
                   std::uint64_t hi) {
  return lo < hi ? host::WriteAllAt(fd, buffer + (lo - start), hi - lo, lo) : 0;
}

int WriteSlot(LeaseSlot& slot, int fd) {
  return WriteHeldBytes(fd, slot.buffer, slot.start, slot.lo, slot.hi);
}

// What the handler does with a lease asked back: the held bytes written, the lease let
// go, the place marked gone. (By HeldNow instead when asked while held.)
void LetGo(LeaseSlot& slot, int fd) {
  slot.error = WriteSlot(slot, fd);
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  slot.state.store(kGone, std::memory_order_release);
}

extern "C" void OnWatchWord(int) {
  const int saved_errno = errno;  // the code it interrupts may be about to read it
  g_watch_word.fetch_add(1, std::memory_order_release);
  for (LeaseSlot& slot : g_leased) {
    const int fd = slot.fd1.load(std::memory_order_acquire) - 1;
    if (fd < 0) continue;
    int state = kLeased;
    if (slot.state.compare_exchange_strong(state, kWriting)) {
      LetGo(slot, fd);
    } else if (state == kHeld) {
      // The main thread is in the middle of a change: it writes and lets go at HeldNow,
      // a moment from now.
      slot.state.compare_exchange_strong(state, kAsked);
    } else if (state != kAsked) {
      ::fcntl(fd, F_SETLEASE, F_UNLCK);  // none yet, or let go already
    }
  }
  errno = saved_errno;
}

// The place's state once the handler is not writing in it: the handler runs within the
// thread it interrupts, so it is only ever seen writing from another thread.
int StateAfterWrite(LeaseSlot& slot) {
  int state = slot.state.load(std::memory_order_acquire);
  while (state == kWriting) {
    std::this_thread::yield();
    state = slot.state.load(std::memory_order_acquire);
  }
  return state;
}

}  // namespace

bool HoldLease(int lease) {
  if (lease < 0) return false;
  LeaseSlot& slot = g_leased[lease];
  int state = StateAfterWrite(slot);
  return state == kLeased &&
         slot.state.compare_exchange_strong(state, kHeld, std::memory_order_acquire);
}

void HeldNow(int lease, const std::uint8_t* buffer, std::uint64_t start, std::uint64_t lo,
             std::uint64_t hi) {
  LeaseSlot& slot = g_leased[lease];
  slot.buffer = buffer;
  slot.start = start;
  slot.lo = lo;
  slot.hi = hi;
  int state = kHeld;
  if (slot.state.compare_exchange_strong(state, kLeased, std::memory_order_release)) return;
  // Asked back meanwhile (kAsked): written and let go here, as the handler would have.
  LetGo(slot, slot.fd1.load(std::memory_order_acquire) - 1);
}

int EndLease(int& lease) {
  if (lease < 0) return 0;
  LeaseSlot& slot = g_leased[lease];
  const int fd = slot.fd1.load(std::memory_order_acquire) - 1;
  int e = 0;
  int state = StateAfterWrite(slot);
  if (state == kLeased &&
      slot.state.compare_exchange_strong(state, kHeld, std::memory_order_acquire)) {
    e = WriteSlot(slot, fd);
  } else if (state == kGone && slot.error != 0) {
    e = WriteSlot(slot, fd);  // the handler's write failed: once more, to say why
  }
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  slot.state.store(kUnleased, std::memory_order_relaxed);
  slot.buffer = nullptr;
  slot.lo = slot.hi = 0;
  slot.error = 0;
  slot.fd1.store(0, std::memory_order_release);
  lease = -1;
  return e;
}

namespace {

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
  void WriteHeld() override;

 private:
  static constexpr std::size_t kKeptFiles = 4;
  // A small file kept is leased from the kernel, so that no other program can open it or
  // shorten it without the kernel telling this one first, and its bytes read into the
  // buffer then stay true from one open to the next. The lease is let go at once when the
  // kernel asks for it back (the other program then goes on), and the buffer is no longer
  // trusted. Leases come with watches: where none can be had, nothing is leased.
  void Lease(KeptFile& f);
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
  Unlease(h);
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
    Unlease(f.h);
    f.held_lo = f.held_hi = 0;
    if (f.h.watch >= 0 && f.h.reaches <= kLeasedBytes) Lease(f);
    f.buffer.clear();
  }
  kept_.push_back(std::move(f));
}

void KeptFiles::Lease(KeptFile& f) {
  if (watch_fd_ < 0) return;  // the signal that asks for it back has no handler yet
  int slot = 0;
  for (int expected = 0; slot < kLeaseSlots; ++slot, expected = 0)
    if (g_leased[slot].fd1.compare_exchange_strong(expected, f.h.fd + 1)) break;
  if (slot == kLeaseSlots) return;
  LeaseSlot& place = g_leased[slot];  // (its buffer and range cleared when last freed)
  // Counted before the lease is taken: a lease asked back at once moves the count. The
  // place counts as leased first, so that a lease asked back at once is let go as gone,
  // and nothing is ever held on it.
  f.h.lease_word = g_watch_word.load(std::memory_order_acquire);
  place.state.store(kLeased, std::memory_order_release);
  if (::fcntl(f.h.fd, F_SETLEASE, f.writable ? F_WRLCK : F_RDLCK) != 0) {
    place.state.store(kUnleased, std::memory_order_relaxed);
    place.fd1.store(0, std::memory_order_release);
    return;
  }
  f.h.lease = slot;
}

void KeptFiles::WriteHeld() {
  for (KeptFile& k : kept_) {
    if (k.held_hi <= k.held_lo) continue;
    if (HoldLease(k.h.lease)) {
      const int e = WriteHeldBytes(k.h.fd, k.buffer.data(), k.buffer_start, k.held_lo, k.held_hi);
      HeldNow(k.h.lease, k.buffer.data(), k.buffer_start, 0, 0);
      if (e != 0) NoteHeldWriteError(e);
    } else {
      Unlease(k.h);  // asked back: written then, or once more now
    }
    k.held_lo = k.held_hi = 0;
  }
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
