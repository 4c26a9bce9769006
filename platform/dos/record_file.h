#pragma once
// A file of fixed-size records through the DOS file layer (see below).
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace orv {

// A file of fixed-size records numbered from 0, opened in DOS mode 2 (read and
// write). Reads and writes go through a buffer; a program end of any kind flushes
// it (Dos::CloseAll). Reads fill the buffer with a window that adapts to the access:
// 64 KB from the start of the file, a single record after a seek away from the
// buffered window, and twice the last window each time reading runs on past its end
// (back up to 64 KB), so that passes over a file and single records fetched by number
// both cost little.
//
// A DOS close flushes the buffer, so that the host file holds every record written,
// but keeps the host handle for the next open of the same DOS name: files opened and
// closed for every record (the employee file for each pay, the chart for each budget)
// then cost no host open and close. The DOS close and the open stay operations of
// their own, counted and open to planned faults; a reused handle counts as a new open
// (the first write after it asks Dos::changes again). The handle is used only
// while the name still names the same regular file with the same mode, owner and
// links, so that a file deleted, replaced, linked, moved with its folder or made
// read-only behind the program's back is opened afresh, or found missing, exactly as
// a new open would. The kernel says so: a kept file and its folder are watched, and
// its word arrives as a signal, so that a reuse without word costs no system call;
// where no watch can be had, each reuse looks at the path. Reads go to the host file
// itself, and a reused handle asks for the file's size when it is first needed, so that
// changes made to the file from outside are seen as through a new handle; only a small
// file that the kernel has leased to the program (no other program can open or shorten
// it without the kernel asking for it back first) is read whole once and then read from
// memory while the lease holds. Every write reaches the host file at the DOS close at the
// latest, as without a kept handle, except where the program lets a leased file hold its
// writes (Dos::SetHoldLeasedWrites): they then reach it before anything else can see the
// file (another program's open, an open of this one's beside the file layer, the flush
// of the written files, the kept handle closed, the end of the program). Only files
// opened under their name as spelt, and not through a link, are kept, and a file with
// execute rights only when it was opened for reading (no program can be started while
// a handle is open on it for writing).
class RecordFile {
 public:
  explicit RecordFile(Dos& dos);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  void Assign(std::string_view name);     // cut to 79 characters
  void Reset(std::uint16_t record_size);  // open an existing file
  // Opens an existing file as Reset does (a read-only file is refused the same way), for
  // a file the program only reads: the host file is opened for reading alone, so that
  // another program's hold on it for reading is never broken, and a write fails with
  // "File access denied".
  void ResetOnlyReading(std::uint16_t record_size);
  // Opens an existing file for reading only, as a text file is opened for input: a
  // read-only file can be read; a write then fails with "File access denied".
  void ResetForReading(std::uint16_t record_size);
  void Rewrite(std::uint16_t record_size);  // create, truncating an existing file
  void Read(void* record);                  // one record at the file position
  void Write(const void* record);           // one record at the file position
  void Seek(std::int32_t record);
  std::int32_t FileSize();  // in whole records; 0 while a result is pending
  // FileSize() >= records and FileSize() == records, answered where they can be from
  // one read of the record `records` (which the next Read there then takes from the
  // buffer) rather than by asking the host for the size.
  bool HasRecords(std::int32_t records);
  bool EndsAt(std::int32_t records);
  // FileSize() >= records, for a write there: answered without asking the host when a
  // read or write through this handle has shown the file to reach that far.
  bool Reaches(std::int32_t records);
  std::int32_t FilePos();
  // At the end when the position has reached the size in whole records, and also
  // when the file is not open or a result is pending.
  bool Eof();
  void Close();

  bool IsOpen() const { return h_.fd >= 0; }
  const std::string& Name() const { return name_; }
  std::uint16_t RecordSize() const { return record_size_; }

 private:
  friend class Dos;
  void Open(bool create, std::uint16_t record_size, bool read_only = false,
            bool only_reading = false);
  // Writes the buffer's dirty range to the host file (WriteDirty), taking a leased
  // buffer from the handler that may write it meanwhile (HoldLeasedBuffer: true when it
  // is held, and GiveBackLeasedBuffer must then give it back).
  bool FlushBuffer();
  bool WriteDirty();
  bool HoldLeasedBuffer();
  void GiveBackLeasedBuffer();
  // Waits for the windows handed to the writing thread (see Dos::SetWriteBehind); false,
  // with the failure as the result, where one could not be written.
  bool WaitBehind();
  bool behind_ = false;  // windows handed over since the last wait
  void Release();
  // Before the first write to a file that has other names as well (an old file whose
  // backup is a link to it): the file is copied under its own name and the copy is
  // written, so that the other names keep the bytes they had.
  bool SplitFromOtherNames();

  Dos& dos_;
  std::string name_;
  // The open host file, with the kept handle's watches and lease carried while open.
  // Its `reaches` is how far the host file is known to reach: the size when it was last
  // asked for, or further where a read got or a write put bytes since. A kept handle
  // carries it to its next open, where only a write's question about the size trusts it:
  // a read there still reads the file as it is now, and a read that finds the file
  // shorter lowers it.
  Dos::HostHandle h_;
  // Opened through a symbolic link: read where it points, but never written there.
  bool via_link_ = false;
  bool wrote_ = false;     // whether a write since the open has been allowed and noted
  bool keepable_ = false;  // the handle may be kept after a DOS close
  std::uint16_t record_size_ = 128;
  bool read_only_ = false;
  std::uint64_t pos_ = 0;   // byte position
  std::uint64_t size_ = 0;  // byte size, including buffered writes
  // Whether size_ holds the host file's size; a reused handle asks for it only when it
  // is needed (until then size_ is how far buffered writes reach).
  bool size_known_ = true;
  // For a leased handle: reads the whole file into the buffer, which later opens then
  // read from; false when it is not leased, too large, or the lease has been asked back.
  bool ReadWhole();
  std::uint64_t Size();
  // Reads the window at record `record` into the buffer for a question about the size;
  // the bytes it got, or -1 when the buffer cannot take it now (the size is asked then).
  long ReadForSize(std::int32_t record);
  // Whether the buffer holds the whole record at byte `at`.
  bool Holds(std::uint64_t at) const;
  // Reads up to `want` bytes at byte `at` into the buffer, which then holds what was
  // read; the bytes got. *failed when a read failed (errno tells how).
  std::uint64_t Fill(std::uint64_t at, std::uint64_t want, bool* failed);
  // One window of the file: bytes [buf_start_, buf_start_ + buf_.size()).
  std::vector<std::uint8_t> buf_;
  std::uint64_t buf_start_ = 0;
  std::uint64_t dirty_lo_ = 0, dirty_hi_ = 0;  // dirty byte range, empty when equal
  std::uint64_t read_ahead_ = 0;               // bytes the next fill of the buffer reads
  bool sought_away_ = false;                   // the last seek left the buffered window
};

}  // namespace orv
