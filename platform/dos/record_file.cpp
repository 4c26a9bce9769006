#include "platform/dos/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/dos/host_calls.h"
#include "platform/dos/write_behind.h"
#include "platform/stop_signal.h"

namespace orv {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr std::size_t kBehindBytes = 256 * 1024;

// The DOS error of an open that failed (errno): a folder of the path missing is "path
// not found", as DOS says when the file's folder is not there.
DosError OpenFailure() {
  DosError e = DosErrorOf(errno, false);
  if (errno == ENOENT) e.code = doserr::kPathNotFound;
  return e;
}
}  // namespace

using dos_host::Exists;
using dos_host::IsReadOnly;
using dos_host::KernelWordCount;
using dos_host::OpenWithoutAccessTimes;
using dos_host::SameIgnoringCase;
using dos_host::SplitPath;
using dos_host::StatusOfHandle;
using dos_host::StatusOfPath;
using dos_host::Upper;

RecordFile::RecordFile(Dos& dos) : dos_(dos) {}

RecordFile::~RecordFile() { Release(); }

void RecordFile::Assign(std::string_view name) { name_.assign(name.substr(0, 79)); }

void RecordFile::Release() {
  if (h_.fd < 0) return;
  FlushBuffer();
  dos_.Release(h_);
  buf_.clear();
  std::erase(dos_.open_files_, this);
}

void RecordFile::Open(bool create, std::uint16_t record_size, bool read_only, bool only_reading) {
  if (!dos_.Begin(create ? DosOp::kCreate : DosOp::kOpen, name_)) return;
  if (h_.fd >= 0) Release();  // opening an open file closes it first
  if (record_size == 0) return dos_.Fail({doserr::kFileNotAssigned});
  if (name_.empty()) return dos_.Fail({doserr::kPathNotFound});
  struct stat ost;
  Dos::HostHandle h;  // the host file opened (or a kept handle taken)
  int& fd = h.fd;
  bool via_link = false;
  bool keepable = false;     // opened under the name as spelt
  bool buffer_true = false;  // a kept handle's buffer holds the file's bytes
  std::uint64_t buffer_start = 0;
  std::uint64_t held_lo = 0, held_hi = 0;  // and these of them unwritten
  if (create) {
    dos_.CloseKeptFiles();
    // A file is created anew, never truncated in place: an existing file (or a link
    // of that name) is removed first, so that neither a link's target nor another
    // name of the same file is ever overwritten.
    struct stat st;
    bool have = false;
    auto p = dos_.HostPath(name_, &st, &have);
    if (!p) return dos_.Fail({doserr::kPathNotFound});
    if (have || ::lstat(p->c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnly(st)))
        return dos_.Fail({doserr::kAccessDenied});
      if (!dos_.MayChange("unlink", *p)) return dos_.Fail(DosErrorOf(errno, true));
      if (::unlink(p->c_str()) != 0) return dos_.Fail(DosErrorOf(errno, true));
      dos_.Changed("unlink", *p);
    }
    if (!dos_.MayChange("create", *p)) return dos_.Fail(DosErrorOf(errno, true));
    fd = OpenWithoutAccessTimes(p->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0666);
    if (fd < 0) return dos_.Fail(OpenFailure());
    StatusOfHandle(fd, &ost);
    h.path = *p;
    dos_.Changed("create", h.path);
    keepable = dos_.SpeltPath(name_) == h.path;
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
      h = std::move(kept.h);
      keepable = true;
      // Its room, so that a file opened for every record costs no allocation; and while
      // the file has been leased since, its bytes, with what they hold unwritten.
      buf_.swap(kept.buffer);
      buffer_start = kept.buffer_start;
      if (h.lease >= 0 && KernelWordCount() == h.lease_word) {
        buffer_true = !buf_.empty();
        held_lo = kept.held_lo;
        held_hi = kept.held_hi;
      } else if (const int e = dos_.Unlease(h); e != 0) {
        // Asked back since its close, and what it held could not be written.
        buf_.clear();
        dos_.Release(h);
        return dos_.Fail(DosErrorOf(e, true));
      }
    } else if (auto spelt = dos_.SpeltPath(name_)) {
      fd = open_at(*spelt);
      h.path = *spelt;
      if (fd >= 0) StatusOfHandle(fd, &ost);
      keepable = fd >= 0;
    }
    if (fd >= 0) {
      if (S_ISDIR(ost.st_mode) || (IsReadOnly(ost) && !read_only)) {
        dos_.Release(h);
        return dos_.Fail({doserr::kAccessDenied});
      }
    }
    if (fd < 0) {
      struct stat st;
      bool have = false;
      auto p = dos_.HostPath(name_, &st, &have);
      if (!p) return dos_.Fail({doserr::kPathNotFound});
      // The status the name's look-up found serves, unless it is a link's own.
      const bool exists = (have && !S_ISLNK(st.st_mode)) || ::stat(p->c_str(), &st) == 0;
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
      if (fd < 0) return dos_.Fail(OpenFailure());
      StatusOfHandle(fd, &ost);
      h.path = *p;
    }
  }
  // What the kept handle knew of how far the file reaches, unless its size is known now.
  const std::uint64_t reaches = h.reaches;
  h_ = std::move(h);
  via_link_ = via_link;
  wrote_ = false;
  keepable_ = keepable && !via_link && dos_.KeepsFiles();
  h_.id = Dos::HostFileId::Of(ost);
  h_.links = ost.st_nlink;
  record_size_ = record_size;
  read_only_ = read_only || only_reading;
  pos_ = 0;
  size_known_ = ost.st_size >= 0;
  size_ = size_known_ ? static_cast<std::uint64_t>(ost.st_size) : 0;
  h_.reaches = size_known_ ? size_ : reaches;
  if (buffer_true) {
    buf_start_ = buffer_start;
    dirty_lo_ = held_lo;
    dirty_hi_ = held_hi;
    size_ = std::max(size_, dirty_hi_);  // written past the host file's end, and held
  } else {
    buf_.clear();
    buf_start_ = 0;
    dirty_lo_ = dirty_hi_ = 0;
  }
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

bool RecordFile::WaitBehind() {
  if (!behind_) return true;
  behind_ = false;
  if (const int e = dos_.Behind().Wait(h_.fd); e != 0) {
    dos_.Fail(DosErrorOf(e, true));
    return false;
  }
  return true;
}

bool RecordFile::FlushBuffer() {
  if (!WaitBehind()) return false;
  if (dirty_hi_ <= dirty_lo_) return true;
  if (!HoldLeasedBuffer()) return WriteDirty();
  const bool ok = WriteDirty();
  GiveBackLeasedBuffer();
  return ok;
}

bool RecordFile::WriteDirty() {
  if (dirty_hi_ <= dirty_lo_) return true;
  const std::uint64_t lo = dirty_lo_, hi = dirty_hi_;
  dirty_lo_ = dirty_hi_ = 0;
  if (const int e = host::WriteAllAt(h_.fd, buf_.data() + (lo - buf_start_), hi - lo, lo)) {
    dos_.Fail(DosErrorOf(e, true));
    return false;
  }
  h_.reaches = std::max(h_.reaches, hi);
  return true;
}

void RecordFile::GiveBackLeasedBuffer() {
  // Only where writes are held does the handler write what a file still open has
  // written; otherwise that reaches the file at the DOS close, as without a lease.
  if (dos_.HoldsLeasedWrites())
    HeldNow(h_.lease, buf_.data(), buf_start_, dirty_lo_, dirty_hi_);
  else
    HeldNow(h_.lease, buf_.data(), buf_start_, 0, 0);
}

bool RecordFile::HoldLeasedBuffer() {
  if (h_.lease < 0) return false;
  if (HoldLease(h_.lease)) return true;
  // Asked back since: what the buffer held unwritten was written then (where that
  // failed, its bytes are still in the dirty range, written again by the caller).
  EndLease(h_.lease);
  return false;
}

std::uint64_t RecordFile::Size() {
  if (!size_known_) {
    // The host file's end, or further where buffered writes reach.
    const off_t end = ::lseek(h_.fd, 0, SEEK_END);
    if (end >= 0) {
      h_.reaches = static_cast<std::uint64_t>(end);
      size_ = std::max(size_, h_.reaches);
    }
    size_known_ = true;
  }
  return size_;
}

bool RecordFile::SplitFromOtherNames() {
  // The copy is made beside the file under a hidden name and renamed over it; the
  // handle then moves to the copy. Nothing is buffered for writing yet.
  const fs::path copy = h_.path.parent_path() / host::SplitCopyName(h_.path.filename().string());
  ::unlink(copy.c_str());
  int e = host::CopyFile(h_.path, copy, dos_.trace);
  if (e == 0) e = host::RenameFile(copy, h_.path, dos_.trace);
  int fd = -1;
  struct stat st {};
  if (e == 0) {
    fd = OpenWithoutAccessTimes(h_.path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666,
                                &dos_.on_wait, name_);
    if (fd < 0 || StatusOfHandle(fd, &st) != 0) e = errno;
  }
  if (e != 0) {
    if (fd >= 0) ::close(fd);
    ::unlink(copy.c_str());
    dos_.Fail(DosErrorOf(e, true));
    return false;
  }
  // The old handle and its watches were on the file that keeps the other names.
  dos_.Release(h_);
  h_.fd = fd;
  h_.id = Dos::HostFileId::Of(st);
  h_.links = st.st_nlink;
  return true;
}

void RecordFile::Read(void* record) {
  if (!dos_.Begin(DosOp::kRead, name_)) return;
  if (h_.fd < 0) return dos_.Fail({doserr::kFileNotOpen});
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
    std::uint64_t want =
        std::min<std::uint64_t>(std::max<std::uint64_t>(read_ahead_, rs), size_ - pos_);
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
  if (h_.fd < 0) return dos_.Fail({doserr::kFileNotOpen});
  if (read_only_ || via_link_) return dos_.Fail({doserr::kAccessDenied});
  if (!wrote_) {
    if (!dos_.MayChange("write", h_.path)) return dos_.Fail(DosErrorOf(errno, true));
    if (h_.links > 1 && !SplitFromOtherNames()) return;
    wrote_ = true;
    dos_.Changed("write", h_.path);
  }
  std::uint64_t rs = record_size_;
  const bool held = HoldLeasedBuffer();
  // A leased file's windows stay its own (a leased file read whole is written within its
  // buffer); another's, written behind, are larger: fewer of them to hand over.
  const bool behind = h_.lease < 0 && dos_.WritesBehind();
  const std::uint64_t window = behind ? kBehindBytes : kBufferBytes;
  bool fits = pos_ >= buf_start_ && pos_ <= buf_start_ + buf_.size() &&
              pos_ + rs <= buf_start_ + std::max({window, rs, buf_.size()});
  if (!fits && behind && dirty_hi_ > dirty_lo_) {
    // The window written as the file grows goes to the writing thread, and the next is
    // filled meanwhile.
    const int e =
        dos_.Behind().Hand(h_.fd, &buf_, dirty_lo_ - buf_start_, dirty_hi_ - dirty_lo_, dirty_lo_);
    behind_ = true;
    h_.reaches = std::max(h_.reaches, dirty_hi_);
    dirty_lo_ = dirty_hi_ = 0;
    buf_start_ = pos_;
    if (e != 0) return dos_.Fail(DosErrorOf(e, true));
  } else if (!fits) {
    if (!WaitBehind() || !WriteDirty()) {
      if (held) GiveBackLeasedBuffer();
      return;
    }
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
  if (held) GiveBackLeasedBuffer();
  pos_ += rs;
  size_ = std::max(size_, pos_);
}

void RecordFile::Seek(std::int32_t record) {
  if (!dos_.Begin(DosOp::kSeek, name_)) return;
  if (h_.fd < 0) return dos_.Fail({doserr::kFileNotOpen});
  if (record < 0) return dos_.Fail({doserr::kDiskReadError});
  pos_ = static_cast<std::uint64_t>(record) * record_size_;
  sought_away_ = pos_ < buf_start_ || pos_ > buf_start_ + buf_.size();
}

std::int32_t RecordFile::FileSize() {
  if (dos_.pending_ != 0) return 0;
  if (h_.fd < 0) {
    dos_.Fail({doserr::kFileNotOpen});
    return 0;
  }
  return static_cast<std::int32_t>(Size() / record_size_);
}

long RecordFile::ReadForSize(std::int32_t record) {
  if (size_known_ || dos_.pending_ != 0 || h_.fd < 0 || record < 0) return -1;
  // A record in the buffer (written there or not) is in the file as the program sees it;
  // only another is read, where nothing written waits in the buffer.
  const std::uint64_t at = static_cast<std::uint64_t>(record) * record_size_;
  if (Holds(at)) return static_cast<long>(record_size_);
  if (dirty_hi_ > dirty_lo_ || !WaitBehind()) return -1;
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
  if (h_.lease < 0 || dirty_hi_ > dirty_lo_ || KernelWordCount() != h_.lease_word) return false;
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
    ssize_t n = ::pread(h_.fd, buf_.data() + got, want - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) *failed = true;
    if (n <= 0) break;
    got += static_cast<std::uint64_t>(n);
  }
  buf_.resize(got);
  // What was read is there; a read that got less than it asked for found the end.
  if (got > 0) h_.reaches = std::max(h_.reaches, at + got);
  if (got < want && !*failed) h_.reaches = at + got;
  return got;
}

bool RecordFile::HasRecords(std::int32_t records) {
  // A whole or part record read at `records` proves the file reaches that far.
  if (records > 0 && ReadForSize(records) > 0) return true;
  return FileSize() >= records;
}

bool RecordFile::Reaches(std::int32_t records) {
  if (dos_.pending_ == 0 && h_.fd >= 0 && records >= 0 &&
      static_cast<std::uint64_t>(records) * record_size_ <= std::max(h_.reaches, size_))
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
  if (h_.fd < 0) {
    dos_.Fail({doserr::kFileNotOpen});
    return 0;
  }
  return static_cast<std::int32_t>(pos_ / record_size_);
}

bool RecordFile::Eof() {
  if (dos_.pending_ != 0 || h_.fd < 0) return true;
  return pos_ / record_size_ >= Size() / record_size_;
}

void RecordFile::Close() {
  if (!dos_.Begin(DosOp::kClose, name_)) return;
  if (h_.fd < 0) return dos_.Fail({doserr::kFileNotOpen});
  // A program cannot be started while a handle is open on it for writing: the handle of
  // a file that may be a program (an archive on the distribution disks) is kept only
  // when it was opened for reading.
  const bool keep = keepable_ && (read_only_ || (h_.id.mode & 0111) == 0);
  // A leased file kept may go on holding what was written (see HoldLease), where the
  // program's file layer allows it; otherwise the host file has every record now.
  bool ok = true;
  if (keep && dos_.HoldsLeasedWrites() && HoldLeasedBuffer())
    GiveBackLeasedBuffer();
  else
    ok = FlushBuffer();
  std::erase(dos_.open_files_, this);
  if (ok && keep) {
    dos_.Keep(
        {name_, std::move(h_), !read_only_, std::move(buf_), buf_start_, dirty_lo_, dirty_hi_});
    buf_ = {};
    dirty_lo_ = dirty_hi_ = 0;
    return;
  }
  buf_.clear();
  const int r = dos_.Release(h_);
  const int e = errno;
  if (ok && r != 0) dos_.Fail(DosErrorOf(e, true));
}

}  // namespace orv
