/*
 * Wraps POSIX calls on paths and descriptors, reading errno right after the call that failed,
 * before another can overwrite it. The free functions keep no state and close what they open.
 * ReadOnlyFile and FolderLock each own one descriptor, with -1 for none. ReadOnlyFile opens in its
 * constructor, so error() has to be looked at before reading; Read goes by offset and ReadAll by
 * the descriptor's position, so neither disturbs the other.
 */
#include "platform/host/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/dos/host_files.h"

namespace orv::host {

namespace fs = std::filesystem;

PathStatus StatusOf(const fs::path& p, bool follow_links) {
  PathStatus s;
  struct stat st;
  // A failure leaves kind at kMissing whatever its cause, so error alone tells an absent path
  // (ENOENT) from one that may not be reached (EACCES).
  if ((follow_links ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) != 0) {
    s.error = errno;
    return s;
  }
  s.kind = S_ISLNK(st.st_mode)   ? PathKind::kLink
           : S_ISDIR(st.st_mode) ? PathKind::kDirectory
           : S_ISREG(st.st_mode) ? PathKind::kFile
                                 : PathKind::kOther;
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.mode = static_cast<unsigned>(st.st_mode & 07777);
  s.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  return s;
}

std::uint64_t AllocationUnit(const fs::path& p) {
  struct statvfs sv;
  if (::statvfs(p.c_str(), &sv) != 0) return 0;
  return static_cast<std::uint64_t>(sv.f_frsize);
}

fs::path MakeUniqueFolder(const fs::path& prefix, int* error) {
  // mkdtemp overwrites the six X in place, so the template has to be a writable string.
  std::string templ = prefix.string() + "XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) {
    *error = errno;
    return {};
  }
  *error = 0;
  return templ;
}

fs::path MakeUniqueFile(const fs::path& prefix, int* error) {
  std::string templ = prefix.string() + "XXXXXX";
  const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return {};
  }
  ::close(fd);
  *error = 0;
  return templ;
}

fs::path TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
}

int MakeFolder(const fs::path& p, unsigned mode) {
  return ::mkdir(p.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int AppendAndFlush(const fs::path& p, std::string_view bytes, HostTrace* trace) {
  if (trace && !trace->Note("write", p)) return errno;
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int e = 0;
  while (e == 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as EIO, or the loop might never end; a short one, say 60
    // of 100 bytes, goes round again with the other 40.
    if (n <= 0) {
      e = n < 0 ? errno : EIO;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // The flush is noted before it is made, and a trace whose Syncs() is false skips fsync.
  if (e == 0 &&
      ((trace && !trace->Note("fsync", p)) || ((!trace || trace->Syncs()) && ::fsync(fd) != 0)))
    e = errno;
  ::close(fd);
  return e;
}

ReadOnlyFile::ReadOnlyFile(const fs::path& p) : fd_(::open(p.c_str(), O_RDONLY | O_CLOEXEC)) {
  struct stat st;
  if (fd_ < 0) {
    error_ = errno;
  } else if (::fstat(fd_, &st) != 0) {
    error_ = errno;
  } else {
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReadOnlyFile::Read(std::uint64_t at, std::size_t len, std::string* out) {
  out->assign(len, '\0');
  std::size_t done = 0;
  while (done < len) {
    const ssize_t n = ::pread(fd_, out->data() + done, len - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int ReadOnlyFile::ReadAll(std::size_t most, std::string* out) {
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return error_ = errno;
    if (n == 0) return 0;
    out->append(buf, static_cast<std::size_t>(n));
    // Counts what out held on entry too. A total equal to the limit passes, since the next read
    // then returns 0; EFBIG is not kept in error_.
    if (out->size() > most) return EFBIG;
  }
}

bool FolderLock::Take(const fs::path& dir, int* error, std::chrono::milliseconds wait) {
  // flock belongs to the open file, so a second descriptor on the same folder would be refused by
  // the lock held here.
  Release();
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    // EINTR tries again at once, EWOULDBLOCK until the deadline. With a wait of 0 the first
    // refusal ends it; with 12 ms the tries come at about 0, 5, 10 and 15 ms.
    if ((e != EWOULDBLOCK && e != EINTR) ||
        (e == EWOULDBLOCK && std::chrono::steady_clock::now() >= until)) {
      if (error) *error = e;
      ::close(fd);
      return false;
    }
    if (e == EWOULDBLOCK) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  fd_ = fd;
  return true;
}

void FolderLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
  fd_ = -1;
}

}  // namespace orv::host
