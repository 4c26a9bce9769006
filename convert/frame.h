#pragma once
// The converter frame that every file converter follows. A converter supplies its
// titles, sizes, options and mapping; the frame does the rest, in these steps:
//
//   1. the title at the cursor, without a line break; ProgressPos is where it ends;
//   2. the old file: renamed to the set's .OLD (after deleting an old .OLD when the
//      converter clears it) and opened there, or opened where it is;
//   3. the new file created (under the old file's name, or the new extension);
//   4. the header records: the old ones read, new record 0 written (zero bytes, or
//      built by the converter from the old headers);
//   5. each old data record read and counted (the count shown after the read, or
//      after a write), deleted records skipped, the others mapped into zero, one or
//      more new records; a failed read ends the loop;
//   6. the old file closed, then the new one;
//   7. the header's totals rewritten through the guarded operations;
//   8. the converter's other post-steps;
//   9. a line break, so that the next converter's title starts on a new line.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/run.h"
#include "platform/dos/dos.h"

namespace orv {

enum class OldFileHandling {
  kRenameToOld,  // old file renamed to the set's .OLD and read there; the new file takes
                 // the new extension (for most converters the old file's own name)
  kNewName,      // old file read where it is; the new file gets the new extension
};

enum class CountDisplay { kNone, kAfterRead, kAfterWrite };

struct FrameSetup {
  std::string_view title;  // upper case, ending in a colon
  std::string_view old_ext;
  std::uint16_t old_size = 0;
  std::string_view new_ext;
  std::uint16_t new_size = 0;
  OldFileHandling handling = OldFileHandling::kRenameToOld;
  bool clear_old = false;    // with kRenameToOld: delete an existing .OLD first
  int skip_headers = 0;      // old header records read before the data records
  bool zero_header = false;  // new record 0 written as zero bytes
  CountDisplay count = CountDisplay::kNone;
  bool skip_deleted = false;     // an Int16 at offset 0 that is not 0 marks a deleted record
  std::int32_t count_start = 0;  // start value of the record count
};

class Frame {
 public:
  Frame(Run& run, const FrameSetup& setup);

  Run& run;
  const FrameSetup& setup;
  RecordFile old_file;
  RecordFile new_file;
  std::vector<std::uint8_t> old_rec;  // the old record just read
  std::vector<std::uint8_t> new_rec;  // the new record being built (zero bytes at the start)
  std::vector<std::vector<std::uint8_t>> headers;  // the old header records, in order
  std::int32_t count = 0;
  int progress_col = 1, progress_row = 1;  // ProgressPos, absolute screen position

  // Steps 1 to 3 above: title, old file moved aside or opened, new file created.
  void Begin();
  // Step 4 above without the record 0: reads the header records.
  void ReadHeaders();
  // Writes new record 0 as zero bytes.
  void WriteZeroHeader();
  // Whether the old file is at its end (its size in whole records is reached).
  bool AtEnd() { return old_file.Eof(); }
  // Reads the next old data record and counts it (with the display after read).
  void ReadNext();
  // Whether the last read failed: its result is pending, the record was not read, and
  // the data loop ends there (the next check reports the failure). Going on would map
  // the record before it again, and a guarded operation of the mapping would take the
  // result and let the loop read again: on a disk that keeps failing, for ever.
  bool ReadFailed() const { return run.m.dos.PendingResult() != 0; }
  // Writes a new record at the end of the new file (with the display after write).
  void Write(const std::uint8_t* record);
  void Write() { Write(new_rec.data()); }
  // Writes the count at ProgressPos.
  void ShowCount();
  // Step 6 above: closes the old file, then the new one.
  void CloseFiles();
  // Step 9 above: the line break after the converter.
  void End();

  std::string OldName() const;  // the name the old records are read from
  std::string NewName() const;

  // The Int16 at offset 0 of the old record.
  std::int16_t OldStatus() const { return static_cast<std::int16_t>(old_rec[0] | old_rec[1] << 8); }
};

struct ConverterHooks {
  // Builds new record 0 from the header records when the setup has no zero_header.
  std::function<void(Frame&)> header;
  // Whether the old record just read is deleted (default: the skip_deleted rule).
  std::function<bool(Frame&)> deleted;
  // Maps the old record into zero, one or more new records (Frame::Write).
  std::function<void(Frame&)> map;
  // Post-steps after both files are closed (header totals and the like).
  std::function<void(Frame&)> post;
};

// The whole frame: Begin, headers, the data loop, close, post-steps, line break. Returns
// what it came to: the first error reported meanwhile (by the post-steps' guarded
// operations, or the existence test before .OLD is cleared), else a failure of its
// unchecked work still pending, else done.
[[nodiscard]] Outcome RunFrame(Run& run, const FrameSetup& setup, const ConverterHooks& hooks);

}  // namespace orv
