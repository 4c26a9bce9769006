#pragma once
// The old side of a conversion run's reconciliation, read on a thread of its own while
// the converters work: the old files in the backup do not change once it is made, so
// that at the end of the run only the new side is left to read.
//
// The reading never outlives its reader (the destructor stops it within a few records
// and waits for it), keeps the signals from outside away from its threads (so that a
// stop reaches the main thread, whose wait for a key it must cut short), and is
// only used when the old files are still the ones it read: each file's identity, size
// and time of change are noted as the reader starts and looked at again when the
// reading is taken; any difference, a reading that failed or a thread that could not be
// started, and the old side is read again where it is taken.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "convert/reconcile/reconcile.h"

namespace orv::reconcile {

// What a folder's entries are at one moment: a change to any file's content, a file
// put in its place, added or removed makes another.
struct FolderStamp {
  struct Entry {
    std::string name;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified_ns = 0;
    bool operator==(const Entry&) const = default;
  };
  bool listed = false;         // the folder could be read
  std::vector<Entry> entries;  // sorted by name
  bool operator==(const FolderStamp&) const = default;
};
FolderStamp StampOf(const std::filesystem::path& dir);

class OldSideReader {
 public:
  // Starts reading the old files of the set NAME in `old_dir`.
  OldSideReader(std::filesystem::path old_dir, std::string set_name);
  // Stops the reading if it has not ended and waits for it.
  ~OldSideReader();
  OldSideReader(const OldSideReader&) = delete;
  OldSideReader& operator=(const OldSideReader&) = delete;

  // The old side as the old files are now (waiting for the reading); once only.
  OldSide Take();
  // Whether Take used the reading made ahead (for tests).
  bool UsedAhead() const { return used_ahead_; }

 private:
  void Read(std::stop_token stop);

  const std::filesystem::path old_dir_;
  const std::string set_name_;
  const FolderStamp stamp_;  // the old files as the reader started
  // Written by the reading's thread, read after it is joined.
  std::optional<OldSide> read_;
  std::exception_ptr failure_;
  bool used_ahead_ = false;
  std::jthread thread_;  // last: stopped and joined before the rest goes
};

}  // namespace orv::reconcile
