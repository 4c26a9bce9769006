#pragma once
// Who watches over the host files the DOS file layer changes. The layer asks before
// each change (a create, the first write after an open or a truncation, an erase, a
// rename) and tells when it is made; without a watcher it changes files freely. The
// safety of a conversion installs one: it refuses every change until the set is backed
// up, journals the files the run changes, and keeps the list of the files written so
// that it can flush them in the durable order (WrittenFiles).
#include <filesystem>
#include <set>
#include <string_view>

namespace orv {

class Dos;

class HostChanges {
 public:
  virtual ~HostChanges() = default;
  // Whether `op` ("create", "write", "unlink", "rename") may change `p` (and `to`, the
  // new name of a rename); a refusal makes the DOS operation fail with "File access
  // denied".
  virtual bool Allow(std::string_view op, const std::filesystem::path& p,
                     const std::filesystem::path& to) = 0;
  // The change has been made (for a write: it is about to be, allowed).
  virtual void Done(std::string_view op, const std::filesystem::path& p,
                    const std::filesystem::path& to) = 0;
};

// The host files made or written through DOS, as they are named now (a rename moves the
// name, an erase drops it), and what of them a flush has still to reach.
class WrittenFiles {
 public:
  // Told every change that HostChanges::Done is told.
  void Done(std::string_view op, const std::filesystem::path& p, const std::filesystem::path& to);
  const std::set<std::filesystem::path>& Files() const { return written_; }
  // Flushes every written file that still exists and has changed since the last such
  // flush, then each folder whose names changed since; 0 or an errno. A file or folder
  // that could not be flushed is tried again by the next call, and so is a file `dos`
  // still has open with writes under way. Flushes are noted in `dos.trace`.
  int Sync(Dos& dos);

 private:
  std::set<std::filesystem::path> written_;
  std::set<std::filesystem::path> unsynced_;
  std::set<std::filesystem::path> unsynced_dirs_;
  std::filesystem::path last_written_;  // the employee file is written for every pay
  bool last_due_ = false;               // last_written_ is among unsynced_
};

}  // namespace orv
