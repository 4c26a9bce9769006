#pragma once
// Host file operations that the data-safety work needs beyond what DOS offers: copies
// that are on disk before anything else happens, flushes of files and folders, files
// replaced whole by a rename, SHA-256 of a file. Each operation that changes or flushes
// something is noted in an optional trace, in order, so that tests can check the order
// of the durable steps; the trace can also fail its Nth operation, for tests of the
// paths where the disk is full or a right is missing.
#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct HostTrace {
  // "create P", "write P", "unlink P", "rename A B", "mkdir P", "copy A B",
  // "fsync P", "fsyncdir P", in the order they happened.
  std::vector<std::string> ops;
  long count = 0;        // operations noted so far
  long fail_at = 0;      // fail the Nth operation (1-based); 0: none
  bool lasting = false;  // with fail_at: every later operation fails too
  int fail_errno = 28;   // ENOSPC
  // Notes flushes without making them: for tests that run many conversions and look
  // at the order of the steps, not at the disk.
  bool skip_sync = false;
  bool Syncs() const { return !skip_sync; }

  // Notes an operation; false (with errno set) when the plan makes it fail.
  bool Note(std::string_view op, const std::filesystem::path& a,
            const std::filesystem::path& b = {});
};

namespace host {

// The hidden names beside a file `name`: its copy while it is split from the other names
// it has before its first write (".NAME.split"), and the new contents of a file written
// whole before they are renamed over it (".NAME.new"). A stop can leave either behind.
std::string SplitCopyName(std::string_view name);
std::string NewContentsName(std::string_view name);

// Writes all `n` bytes at byte `at` of an open file, again after a signal or a short
// write; 0, or the errno (EIO where the file took nothing). Safe in a signal handler.
int WriteAllAt(int fd, const void* p, std::size_t n, std::uint64_t at);

// Each returns 0 or the errno of the failure.
int SyncFile(const std::filesystem::path& p, HostTrace* trace);
int SyncDir(const std::filesystem::path& dir, HostTrace* trace);
// Flushes the files `files` and the folders `dirs` at the same time, a few at once (under a
// trace one after the other, files first, in the order it notes): the errno of each, files
// first, or 0.
std::vector<int> SyncTogether(const std::vector<std::filesystem::path>& files,
                              const std::vector<std::filesystem::path>& dirs, HostTrace* trace);
// What of one file has been handed to the kernel to write out so far (see
// StartWriteOutSince): the file it was (device and inode), the bytes from its start
// handed over as it grew, and its size and time of the last change when it was last
// handed over whole.
struct WriteOutMark {
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t grown = 0;
  std::int64_t whole_size = -1;
  std::int64_t whole_time = 0;
};
// Asks the kernel to start writing a file's pages out, without waiting for them: a head
// start for a later SyncFile, never one itself. For a file that may still be being
// written, it hands over only the whole pages the file has grown by since `mark` (the
// last page may still be written on, and the pages handed over before are not sent
// again), or with `whole` the whole file, if it changed since it was last handed over
// whole. A file that is no longer the one the
// mark was about starts afresh. Notes what was handed over in `mark`; 0 or the errno of
// the failure (a file gone or renamed meanwhile: ENOENT). Nothing durable, no trace.
int StartWriteOutSince(const std::filesystem::path& p, bool whole, WriteOutMark* mark);
// Copies a regular file to a new name (never replacing one), sharing the blocks where
// the file system can (a reflink), else byte by byte; keeps the mode, the times and,
// where this program may give it, the owner, and flushes the copy (without `flush`, the
// caller flushes it: several copies made one after the other can then be flushed at
// once). With `sha256`, the SHA-256 of the bytes copied is worked out on the way
// (lower-case hex).
int CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, HostTrace* trace,
             std::string* sha256 = nullptr, bool flush = true);
// Writes `bytes` to a temporary file beside `p`, flushes it, renames it over `p` and
// flushes the folder: `p` is always either its old or its new contents, whole. Without
// `sync_dir` the folder is left for a later flush of it (several files renamed into one
// folder, then one flush for all of them).
int WriteFileAtomically(const std::filesystem::path& p, std::string_view bytes, HostTrace* trace,
                        bool sync_dir = true);
// A file made a piece at a time in the same way: its bytes go to the hidden name beside
// `p` as they come, and only Keep puts them under `p` (flushed first where asked), so that
// `p` is never a part of the new contents. Let go of before Keep, or after a failure, the
// hidden file is removed and `p` is as it was.
class NewFile {
 public:
  NewFile(const std::filesystem::path& p, HostTrace* trace);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  // 0, or the errno of the first step that failed (the hidden file not made, a write).
  int error() const { return error_; }
  int Write(std::string_view bytes);
  // Flushes what has been written to the disk, for a Keep without `flush` later: several
  // new files can then be flushed at once. 0, or the errno (also the error from then on).
  int Flush();
  // Flushes the file (with `flush`), renames it over `p` and, with `sync_dir`, flushes
  // the folder; 0 or the errno of the step that failed.
  int Keep(bool flush, bool sync_dir);

 private:
  void Drop();
  std::filesystem::path path_;
  std::filesystem::path hidden_;
  HostTrace* trace_;
  int fd_ = -1;
  int error_ = 0;
};
int RemoveFile(const std::filesystem::path& p, HostTrace* trace);
// Writes `bytes` into `p` as it stands, for what is no regular file and must never be
// replaced by one (a FIFO, a terminal, /dev/null, /dev/stdout): ENXIO for a FIFO that
// nobody reads, rather than a wait for a reader.
int WriteIntoStream(const std::filesystem::path& p, std::string_view bytes);
// Renames, replacing an existing `to`.
int RenameFile(const std::filesystem::path& from, const std::filesystem::path& to,
               HostTrace* trace);
int MakeDir(const std::filesystem::path& p, HostTrace* trace);
// Removes a folder with everything in it (links are removed, never followed).
int RemoveTree(const std::filesystem::path& p, HostTrace* trace);

// The SHA-256 of a file's bytes in lower-case hex, and its size; empty on failure
// (with *err set).
std::string Sha256OfFile(const std::filesystem::path& p, std::uint64_t* size, int* err);
std::string Sha256Of(std::string_view bytes);

// What a symbolic link points to; nothing when `p` is no link (or cannot be read).
std::optional<std::string> LinkTarget(const std::filesystem::path& p);
// Makes `p` a symbolic link to `target`: made beside it and renamed over whatever `p` is.
int MakeLinkAtomically(const std::string& target, const std::filesystem::path& p, HostTrace* trace);
// Whether `p` is itself a symbolic link.
bool IsLink(const std::filesystem::path& p);

// The whole contents of a small file; false when it cannot be read.
bool ReadSmallFile(const std::filesystem::path& p, std::string* out);

// While it lives, the signals a process is sent from outside (a stop, the kernel's word
// on watched files) are blocked in this thread, and a thread started meanwhile keeps
// them blocked, as do the threads that one starts: they all go to the program's main
// thread, whose wait for a key a stop must cut short. The signals of a thread's own
// faults stay as they are.
class OutsideSignalsBlocked {
 public:
  OutsideSignalsBlocked();
  ~OutsideSignalsBlocked();
  OutsideSignalsBlocked(const OutsideSignalsBlocked&) = delete;
  OutsideSignalsBlocked& operator=(const OutsideSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace host
}  // namespace orv
