#pragma once
// Beneath the record file: the host handles of open and DOS-closed files. The record file
// holds its host file as one move-only HostHandle; a DOS close gives it to the file
// layer's HostFileCache, and the next open of the same DOS name asks there first. Two
// kinds: the plain layer keeps nothing (every DOS close closes the host file, every open
// opens it), the kept layer (kept_files.cpp) keeps a few, watched by the kernel and the
// small ones leased, so that a file opened for every record costs no host open. The
// files, the screens and the results are the same over both.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

// What a host handle was opened on: the file, and the mode and owner it had then.
struct HostFileId {
  dev_t dev = 0;
  ino_t ino = 0;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  static HostFileId Of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_mode, st.st_uid, st.st_gid};
  }
  bool operator==(const HostFileId&) const = default;
};

// An open host file and what comes with it: the file it was opened on and the names
// it had, how far it is known to reach, and the kernel's watches and lease on it. It
// moves, never copied, from the record file that has it open to the kept handles and
// back; HostFileCache::Release lets go of all of it at once. (Moved only onto an empty one.)
struct HostHandle {
  std::filesystem::path path;
  int fd = -1;
  HostFileId id;
  nlink_t links = 1;          // the names the file had when it was opened
  int watch = -1;             // the kernel's watch on the file, or -1 (see ReadWatches)
  int dir_watch = -1;         // the watch on its folder, or -1
  int lease = -1;             // its place among the leased handles, or -1 (see Lease)
  unsigned lease_word = 0;    // the count of the kernel's word when it was leased
  std::uint64_t reaches = 0;  // see RecordFile::Reaches

  HostHandle() = default;
  HostHandle(HostHandle&& o) noexcept { *this = std::move(o); }
  HostHandle& operator=(HostHandle&& o) noexcept {
    path = std::move(o.path);
    fd = std::exchange(o.fd, -1);
    id = o.id;
    links = o.links;
    watch = std::exchange(o.watch, -1);
    dir_watch = std::exchange(o.dir_watch, -1);
    lease = std::exchange(o.lease, -1);
    lease_word = o.lease_word;
    reaches = o.reaches;
    return *this;
  }
  HostHandle(const HostHandle&) = delete;
  HostHandle& operator=(const HostHandle&) = delete;
  bool IsOpen() const { return fd >= 0; }
};

// The host handle of a DOS-closed file, kept for the next open of the same DOS name.
struct KeptFile {
  std::string name;  // the DOS name, as spelt when it was opened
  HostHandle h;
  bool writable = false;             // opened for reading and writing
  std::vector<std::uint8_t> buffer;  // the record buffer's room, for the next open
  // Where in the file the buffer's bytes are; a kept buffer that is not empty holds the
  // file's bytes there (see Keep).
  std::uint64_t buffer_start = 0;
  // The buffer's bytes written by the program and not yet to the host file, held while
  // the file is leased (see HoldLease); empty when equal.
  std::uint64_t held_lo = 0, held_hi = 0;
};

// Writes held while a file is leased. No other program can open a leased file without
// the kernel asking for the lease back first, so a DOS close of a leased file may leave
// its last writes in the buffer: the handler of the kernel's call writes them to the
// file before it lets the lease go, and the other program then reads every byte written.
// The program's main thread changes a leased handle's buffer and its range of unwritten
// bytes only between HoldLease, which gives it the buffer, and HeldNow, which says where
// the buffer is and what it holds unwritten now and gives it back; and it neither moves
// nor frees a buffer that holds unwritten bytes. (All signals from outside go to the
// main thread, so the handler never runs beside it, only within it.)
//
// HoldLease is false when the lease has been asked back meanwhile: what the buffer held
// has been written then, and the handle is not leased any more. HeldNow writes the bytes
// itself when the lease was asked back while the buffer was held. EndLease makes sure
// that every held byte is in the file (written again where the handler's write failed),
// lets the kernel's lease go and frees the handle's place: the errno of a write that
// failed, or 0.
bool HoldLease(int lease);
void HeldNow(int lease, const std::uint8_t* buffer, std::uint64_t start, std::uint64_t lo,
             std::uint64_t hi);
int EndLease(int& lease);

// The largest file the kept layer leases (see kept_files.cpp).
inline constexpr std::uint64_t kLeasedBytes = 1 << 20;

class HostFileCache {
 public:
  virtual ~HostFileCache() = default;
  // Takes the kept handle of `name` when its host path still names the same regular
  // file with the same mode and owner (*st: its status now), and when it was opened for
  // writing if `writable` is asked; otherwise closes it (if there is one) and gives false.
  virtual bool Take(std::string_view name, bool writable, KeptFile* out, struct stat* st) = 0;
  // The handle of a file just closed under DOS, for the next open of its name (or let go).
  virtual void Keep(KeptFile f) = 0;
  // Really closes every kept handle (anything that could leave one standing for another
  // file than its name now names does this first).
  virtual void Clear() = 0;
  // The end of the program: Clear, and whatever else the layer holds goes.
  virtual void End() { Clear(); }
  // Lets go of a handle's lease, closes it and ends its watch; close(2)'s result.
  virtual int Release(HostHandle& h) = 0;
  // Writes what the kept handles hold unwritten (see HoldLease) to their files; a write
  // that fails is kept as the HeldWriteError.
  virtual void WriteHeld() {}
  // Lets go of a handle's lease (EndLease) and keeps a failed write of what it held as
  // the HeldWriteError; the errno, or 0.
  int Unlease(HostHandle& h) {
    const int e = EndLease(h.lease);
    if (e != 0) NoteHeldWriteError(e);
    return e;
  }
  // The first failed write of bytes held after their DOS close (a write to the file made
  // later on the program's behalf), or 0: no DOS close can report it any more.
  int HeldWriteError() const { return held_error_; }

 protected:
  void NoteHeldWriteError(int e) {
    if (held_error_ == 0) held_error_ = e;
  }

 private:
  int held_error_ = 0;
};

// The plain layer.
std::unique_ptr<HostFileCache> MakePlainFiles();
// The kept layer; `watch` (which must outlive it) says whether kept handles are watched
// by the kernel or looked at by their path on each reuse.
std::unique_ptr<HostFileCache> MakeKeptFiles(const bool* watch);

}  // namespace orv
