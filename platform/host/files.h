#pragma once
// Host file-system calls that the programs need beyond the DOS file layer: what a
// path is, folders and files of unique names, a file read at any offset, a folder
// made, appends that are on disk, a lock on a folder. Each gives the host's error
// number (errno) of a failure, for the caller to turn into its own message.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orv {

struct HostTrace;

namespace host {

enum class PathKind { kMissing, kFile, kDirectory, kLink, kOther };

struct PathStatus {
  PathKind kind = PathKind::kMissing;
  int error = 0;                        // why it could not be looked at (kMissing)
  std::uint64_t size = 0;               // of a file
  unsigned mode = 0;                    // the permission bits (07777)
  std::int64_t modified_ns = 0;         // the time of the last change, in ns since 1970
  std::uint64_t device = 0, inode = 0;  // which file it is
};

// What `p` is; with follow_links the file a link leads to, else the link itself
// (kLink).
PathStatus StatusOf(const std::filesystem::path& p, bool follow_links);

// The allocation unit of the file system that holds `p` (what a file's size is rounded
// up to on it); 0 when it cannot be told.
std::uint64_t AllocationUnit(const std::filesystem::path& p);

// A new folder (mode 0700) or a new empty file (mode 0600) named `prefix` and six
// characters that make the name unique; empty with *error set when none can be made.
std::filesystem::path MakeUniqueFolder(const std::filesystem::path& prefix, int* error);
std::filesystem::path MakeUniqueFile(const std::filesystem::path& prefix, int* error);

// The folder for temporary files: TMPDIR, else /tmp.
std::filesystem::path TemporaryFolder();

// Makes one folder with the given permission bits (less the umask); 0 or the errno
// (EEXIST when something of that name is there).
int MakeFolder(const std::filesystem::path& p, unsigned mode);

// Appends `bytes` to a file (made with mode 0644 when it is not there, never written
// through a symbolic link) and flushes it to the disk before it returns; noted in the
// trace as "write P" and "fsync P". 0 or the errno.
int AppendAndFlush(const std::filesystem::path& p, std::string_view bytes, HostTrace* trace);

// A file opened for reading, closed at the end of the scope.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& p);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // 0 once open; the errno of the failure to open it (or of the last failed read).
  int error() const { return error_; }
  // Its size when it was opened.
  std::uint64_t size() const { return size_; }
  // `len` bytes from `at`; false (error() set, EIO for a file that ends first) when
  // they cannot all be read.
  bool Read(std::uint64_t at, std::size_t len, std::string* out);
  // The rest of it from where the last ReadAll left off (the start at first), up to
  // `most` bytes: 0, EFBIG when there is more, or the errno of a failed read.
  int ReadAll(std::size_t most, std::string* out);

 private:
  int fd_ = -1;
  int error_ = 0;
  std::uint64_t size_ = 0;
};

// An exclusive lock on a folder, held until it is released or the process ends
// however it ends; nobody else gets it meanwhile. It leaves no file behind.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock: false (with *error: EWOULDBLOCK when another holds it) when it cannot
  // be had, at once or, while another holds it, within `wait`. (A program killed a moment
  // ago may hold it for a few ms after it has ended: the kernel lets its files go on its
  // own time.)
  bool Take(const std::filesystem::path& dir, int* error = nullptr,
            std::chrono::milliseconds wait = {});
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace host
}  // namespace orv
