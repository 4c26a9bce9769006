#include "platform/dos/host_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>

namespace orv::dos_host {

namespace fs = std::filesystem;

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && Upper(a) == Upper(b);
}

std::string NameIgnoringCase(const std::filesystem::path& dir, std::string_view name) {
  // Read with the plain calls: the folder is read whenever a name is not there as given
  // (a file about to be made), and its entries need no paths of their own.
  DIR* d = ::opendir(dir.c_str());
  if (!d) return {};
  std::string match;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (SameIgnoringCase(n, name) && (match.empty() || n < match)) match = n;
  }
  ::closedir(d);
  return match;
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
  constexpr unsigned kWanted =
      STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID | STATX_INO | STATX_SIZE;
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

int OpenWithoutAccessTimes(const char* path, int flags, mode_t mode, const WaitNotice* on_wait,
                           std::string_view name) {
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

}  // namespace orv::dos_host
