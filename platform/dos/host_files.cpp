#include "platform/dos/host_files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <nettle/sha2.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/in_parallel.h"

namespace orv {

namespace fs = std::filesystem;

bool HostTrace::Note(std::string_view op, const fs::path& a, const fs::path& b) {
  ++count;
  std::string line(op);
  line += ' ';
  line += a.string();
  if (!b.empty()) {
    line += ' ';
    line += b.string();
  }
  ops.push_back(std::move(line));
  // With fail_at 3, the third operation alone fails, or with lasting the third and all later ones.
  // A refused step is still counted and listed.
  if (fail_at > 0 && (count == fail_at || (lasting && count > fail_at))) {
    errno = fail_errno;
    return false;
  }
  return true;
}

namespace host {

int WriteAllAt(int fd, const void* p, std::size_t n, std::uint64_t at) {
  const auto* bytes = static_cast<const char*>(p);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, bytes, n, static_cast<off_t>(at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : EIO;
    bytes += w;
    at += static_cast<std::uint64_t>(w);
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

namespace {

bool Note(HostTrace* t, std::string_view op, const fs::path& a, const fs::path& b = {}) {
  return t == nullptr || t->Note(op, a, b);
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// Flushes an open file, noted in the trace as "fsync P" (which may fail it, and which
// may note flushes without making them); 0 or the errno.
int FlushOpen(int fd, const fs::path& p, HostTrace* trace) {
  if (!Note(trace, "fsync", p)) return errno;
  if (trace && !trace->Syncs()) return 0;
  return ::fsync(fd) == 0 ? 0 : errno;
}

int WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : EIO;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

// Copies the bytes of one open file into another: whole through the kernel where it
// can, else through a buffer.
int CopyBytes(int in, int out, std::uint64_t size) {
  std::uint64_t done = 0;
  while (done < size) {
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    // An error or an early end only leaves this loop. The null offsets moved both file positions
    // along, and the seeks below set them to `done`: after 4096 of 10000 bytes the buffer loop
    // resumes at 4096.
    if (n <= 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  if (done == size) return 0;
  if (::lseek(in, static_cast<off_t>(done), SEEK_SET) < 0 ||
      ::lseek(out, static_cast<off_t>(done), SEEK_SET) < 0)
    return errno;
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (int e = WriteAll(out, buf.data(), static_cast<std::size_t>(n))) return e;
  }
}

std::string Hex(const unsigned char* md, unsigned int len) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

}  // namespace

int SyncFile(const fs::path& p, HostTrace* trace) {
  if (!Note(trace, "fsync", p)) return errno;
  if (trace && !trace->Syncs()) return 0;
  Fd f(::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (f.fd < 0) return errno;
  return ::fsync(f.fd) == 0 ? 0 : errno;
}

int SyncDir(const fs::path& dir, HostTrace* trace) {
  if (!Note(trace, "fsyncdir", dir)) return errno;
  if (trace && !trace->Syncs()) return 0;
  Fd f(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (f.fd < 0) return errno;
  return ::fsync(f.fd) == 0 ? 0 : errno;
}

std::vector<int> SyncTogether(const std::vector<fs::path>& files, const std::vector<fs::path>& dirs,
                              HostTrace* trace) {
  const std::size_t n = files.size() + dirs.size();
  std::vector<int> errors(n, 0);
  InParallel(
      n,
      [&](std::size_t i) {
        errors[i] =
            i < files.size() ? SyncFile(files[i], trace) : SyncDir(dirs[i - files.size()], trace);
      },
      trace ? 1 : ThreadsForFlushes(n));
  return errors;
}

int StartWriteOutSince(const fs::path& p, bool whole, WriteOutMark* mark) {
  // First a look at the name alone: most files have nothing new at most looks.
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (st.st_dev != mark->dev || st.st_ino != mark->ino) *mark = {st.st_dev, st.st_ino};
  static const std::int64_t page = std::max(::sysconf(_SC_PAGESIZE), 4096L);
  const std::int64_t size = st.st_size;
  const std::int64_t time =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  const std::int64_t end = size / page * page;  // the whole pages
  mark->grown = std::min(mark->grown, end);     // a file cut short grows again from there
  if (whole ? size == mark->whole_size && time == mark->whole_time : end == mark->grown) return 0;
  // Not blocking: a name that has become a pipe meanwhile is not waited on.
  Fd f(::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (f.fd < 0) return errno;
  struct stat now;
  if (::fstat(f.fd, &now) != 0) return errno;
  if (now.st_dev != st.st_dev || now.st_ino != st.st_ino) return ENOENT;  // renamed meanwhile
  const off_t from = whole ? 0 : mark->grown;
  const off_t count = whole ? 0 : end - mark->grown;  // 0: to the end
  if (::sync_file_range(f.fd, from, count, SYNC_FILE_RANGE_WRITE) != 0) return errno;
  if (whole) {
    mark->whole_size = size;
    mark->whole_time = time;
  }
  mark->grown = end;
  return 0;
}

namespace {

// A SHA-256 worked out as the bytes go by. The small digest library keeps no state of
// its own: no set-up at start, no locks between the threads that hash files, and little
// of the program's memory.
class Digest {
 public:
  Digest() { sha256_init(&ctx_); }
  void Add(const char* p, std::size_t n) {
    sha256_update(&ctx_, n, reinterpret_cast<const std::uint8_t*>(p));
  }
  std::string Hex() {
    std::uint8_t md[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx_, sizeof md, md);
    return host::Hex(md, sizeof md);
  }

 private:
  sha256_ctx ctx_;
};

// Room for copying or hashing a file a piece at a time: 256 KB a thread, taken once and
// kept (never cleared: every byte used is read into it first).
struct Buffer {
  static constexpr std::size_t kBytes = 1 << 18;
  char* data() {
    thread_local const std::unique_ptr<char[]> room(new char[kBytes]);
    return room.get();
  }
  std::size_t size() const { return kBytes; }
};

// Reads the whole of an open file from its start into the digest; 0 or the errno.
int DigestOf(int fd, Digest& d, std::uint64_t* total) {
  Buffer buf;
  *total = 0;
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    d.Add(buf.data(), static_cast<std::size_t>(n));
    at += n;
    *total += static_cast<std::uint64_t>(n);
  }
}

// Copies the bytes of one open file into another through a buffer, each byte into the
// digest on the way; 0 or the errno.
int CopyDigesting(int in, int out, Digest& d, std::uint64_t* total) {
  Buffer buf;
  *total = 0;
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    d.Add(buf.data(), static_cast<std::size_t>(n));
    if (int e = WriteAll(out, buf.data(), static_cast<std::size_t>(n))) return e;
    *total += static_cast<std::uint64_t>(n);
  }
}

// The same for a large file, in two threads: each piece read and hashed here is written
// by another meanwhile, since writing a piece takes about as long as reading and hashing
// it; and the copy is handed to the kernel to write out as it grows, so that a flush of
// it has little left to wait for. Each piece is written as it was hashed: it is not read
// into again before its write is done. Without a thread to be had, CopyDigesting.
int CopyDigestingLarge(int in, int out, Digest& d, std::uint64_t* total) {
  constexpr std::size_t kPiece = 1 << 18;
  constexpr int kPieces = 3;
  constexpr std::uint64_t kWriteOutEvery = 8 << 20;
  std::unique_ptr<char[]> room;
  try {
    room.reset(new char[kPiece * kPieces]);
  } catch (const std::bad_alloc&) {
    return CopyDigesting(in, out, d, total);
  }
  struct Written {
    std::size_t piece;
    std::size_t bytes;
    std::uint64_t at;
  };
  std::mutex mu;
  std::condition_variable cv;
  std::deque<Written> due;               // with mu: read and hashed, to be written
  std::vector<std::size_t> free_pieces;  // with mu
  for (std::size_t i = 0; i < kPieces; ++i) free_pieces.push_back(i);
  bool read_all = false;  // with mu
  int write_error = 0;    // with mu
  const auto write = [&] {
    std::uint64_t written_out = 0;  // handed to the kernel to write out up to here
    for (;;) {
      Written w;
      {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return !due.empty() || read_all || write_error != 0; });
        if (due.empty() || write_error != 0) return;
        w = due.front();
        due.pop_front();
      }
      const int e = WriteAllAt(out, room.get() + w.piece * kPiece, w.bytes, w.at);
      const std::uint64_t end = w.at + w.bytes;
      if (e == 0 && end - written_out >= kWriteOutEvery) {
        ::sync_file_range(out, static_cast<off_t>(written_out),
                          static_cast<off_t>(end - written_out), SYNC_FILE_RANGE_WRITE);
        written_out = end;
      }
      {
        const std::lock_guard lock(mu);
        if (e != 0) write_error = e;
        free_pieces.push_back(w.piece);
      }
      cv.notify_all();
    }
  };
  std::thread writer;
  try {
    const host::OutsideSignalsBlocked blocked;
    writer = std::thread(write);
  } catch (const std::system_error&) {
    return CopyDigesting(in, out, d, total);
  }
  int read_error = 0;
  *total = 0;
  for (;;) {
    std::size_t piece = 0;
    {
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return !free_pieces.empty() || write_error != 0; });
      if (write_error != 0) break;
      piece = free_pieces.back();
      free_pieces.pop_back();
    }
    char* p = room.get() + piece * kPiece;
    std::size_t got = 0;
    while (got < kPiece) {
      const ssize_t n = ::read(in, p + got, kPiece - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) read_error = errno;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got > 0) d.Add(p, got);
    {
      const std::lock_guard lock(mu);
      if (got > 0) due.push_back({piece, got, *total});
    }
    cv.notify_all();
    *total += got;
    if (got < kPiece || read_error != 0) break;
  }
  {
    const std::lock_guard lock(mu);
    read_all = true;
  }
  cv.notify_all();
  writer.join();
  return read_error != 0 ? read_error : write_error;
}

}  // namespace

int CopyFile(const fs::path& from, const fs::path& to, HostTrace* trace, std::string* sha256,
             bool flush) {
  if (!Note(trace, "copy", from, to)) return errno;
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return errno;
  struct stat st;
  if (::fstat(in.fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  Fd out(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777));
  if (out.fd < 0) return errno;
  int e = 0;
  std::uint64_t copied = static_cast<std::uint64_t>(st.st_size);
  if (sha256 == nullptr) {
    if (::ioctl(out.fd, FICLONE, in.fd) != 0)
      e = CopyBytes(in.fd, out.fd, static_cast<std::uint64_t>(st.st_size));
  } else {
    // The digest is of the bytes the copy holds: read from the copy where it shares the
    // file's blocks, else taken on the way.
    Digest d;
    if (::ioctl(out.fd, FICLONE, in.fd) == 0)
      e = DigestOf(out.fd, d, &copied);
    else if (static_cast<std::uint64_t>(st.st_size) >= kBytesAThread)
      e = CopyDigestingLarge(in.fd, out.fd, d, &copied);
    else
      e = CopyDigesting(in.fd, out.fd, d, &copied);
    if (e == 0) *sha256 = d.Hex();
  }
  if (e == 0) {
    // The copy must be what the file was: the same size, all of it.
    struct stat ost;
    if (::fstat(out.fd, &ost) != 0)
      e = errno;
    else if (ost.st_size != st.st_size || copied != static_cast<std::uint64_t>(st.st_size))
      e = EIO;
  }
  if (e == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd, times);
    // The owner where this program may give it (it keeps its own otherwise), then the
    // mode, which a change of owner may have cut.
    if (::fchown(out.fd, st.st_uid, st.st_gid) != 0) errno = 0;
    ::fchmod(out.fd, st.st_mode & 07777);
    if (flush) e = FlushOpen(out.fd, to, trace);
  }
  if (e != 0) ::unlink(to.c_str());
  return e;
}

namespace {
std::string Hidden(std::string_view name, std::string_view ending) {
  std::string hidden(1, '.');  // appended: g++ 12 -O3 warns on "." + string (-Wrestrict)
  hidden.append(name).append(ending);
  return hidden;
}
}  // namespace

std::string SplitCopyName(std::string_view name) { return Hidden(name, ".split"); }
std::string NewContentsName(std::string_view name) { return Hidden(name, ".new"); }

NewFile::NewFile(const fs::path& p, HostTrace* trace)
    : path_(p), hidden_(p.parent_path() / NewContentsName(p.filename().string())), trace_(trace) {
  ::unlink(hidden_.c_str());
  if (!Note(trace_, "write", hidden_)) {
    error_ = errno;
    return;
  }
  fd_ = ::open(hidden_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) error_ = errno;
}

NewFile::~NewFile() { Drop(); }

void NewFile::Drop() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(hidden_.c_str());
}

int NewFile::Write(std::string_view bytes) {
  if (error_ == 0) error_ = WriteAll(fd_, bytes.data(), bytes.size());
  return error_;
}

int NewFile::Flush() {
  if (error_ == 0) error_ = FlushOpen(fd_, hidden_, trace_);
  return error_;
}

int NewFile::Keep(bool flush, bool sync_dir) {
  if (flush) Flush();
  if (error_ == 0 && ::close(std::exchange(fd_, -1)) != 0) error_ = errno;
  if (error_ == 0) error_ = RenameFile(hidden_, path_, trace_);
  if (error_ != 0) {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    ::unlink(hidden_.c_str());
    return error_;
  }
  return sync_dir ? SyncDir(path_.parent_path(), trace_) : 0;
}

int WriteFileAtomically(const fs::path& p, std::string_view bytes, HostTrace* trace,
                        bool sync_dir) {
  NewFile f(p, trace);
  if (f.Write(bytes) != 0) return f.error();
  return f.Keep(true, sync_dir);
}

int WriteIntoStream(const fs::path& p, std::string_view bytes) {
  Fd f(::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (f.fd < 0) return errno;
  // Opened without waiting; written with waiting, as a pipe's reader takes its time.
  const int flags = ::fcntl(f.fd, F_GETFL);
  if (flags < 0 || ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return WriteAll(f.fd, bytes.data(), bytes.size());
}

int RemoveFile(const fs::path& p, HostTrace* trace) {
  if (!Note(trace, "unlink", p)) return errno;
  return ::unlink(p.c_str()) == 0 ? 0 : errno;
}

int RenameFile(const fs::path& from, const fs::path& to, HostTrace* trace) {
  if (!Note(trace, "rename", from, to)) return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int MakeDir(const fs::path& p, HostTrace* trace) {
  if (!Note(trace, "mkdir", p)) return errno;
  return ::mkdir(p.c_str(), 0755) == 0 ? 0 : errno;
}

int RemoveTree(const fs::path& p, HostTrace* trace) {
  if (!Note(trace, "rmtree", p)) return errno;
  std::error_code ec;
  fs::remove_all(p, ec);  // removes links themselves, never what they point to
  return ec ? ec.value() : 0;
}

std::string Sha256Of(std::string_view bytes) {
  Digest d;
  d.Add(bytes.data(), bytes.size());
  return d.Hex();
}

std::string Sha256OfFile(const fs::path& p, std::uint64_t* size, int* err) {
  *err = 0;
  if (size) *size = 0;
  Fd f(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) {
    *err = errno;
    return {};
  }
  Digest d;
  std::uint64_t total = 0;
  if (int e = DigestOf(f.fd, d, &total)) {
    *err = e;
    return {};
  }
  if (size) *size = total;
  return d.Hex();
}

std::optional<std::string> LinkTarget(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
  std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

int MakeLinkAtomically(const std::string& target, const fs::path& p, HostTrace* trace) {
  std::string tmp_name(1, '.');
  tmp_name.append(p.filename().string()).append(".link");
  const fs::path tmp = p.parent_path() / tmp_name;
  ::unlink(tmp.c_str());
  if (!Note(trace, "symlink", tmp)) return errno;
  if (::symlink(target.c_str(), tmp.c_str()) != 0) return errno;
  if (int e = RenameFile(tmp, p, trace)) {
    ::unlink(tmp.c_str());
    return e;
  }
  return 0;
}

bool IsLink(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Reads to the end whatever the length; after a failed read `out` keeps the part already read.
bool ReadSmallFile(const fs::path& p, std::string* out) {
  out->clear();
  Fd f(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) return false;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out->append(buf, static_cast<std::size_t>(n));
  }
}

OutsideSignalsBlocked::OutsideSignalsBlocked() {
  sigset_t block;
  sigfillset(&block);
  // A fault such as SIGSEGV raised while blocked has undefined results under POSIX, so these are
  // taken out of the full set.
  for (int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
    sigdelset(&block, own);
  pthread_sigmask(SIG_BLOCK, &block, &saved_);
}

// Restores the mask saved at construction, so it must run in the thread that built the object.
OutsideSignalsBlocked::~OutsideSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace host
}  // namespace orv
