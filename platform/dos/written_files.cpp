#include <sys/stat.h>

#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/host_changes.h"
#include "platform/dos/host_files.h"

namespace orv {

namespace fs = std::filesystem;

void WrittenFiles::Done(std::string_view op, const fs::path& p, const fs::path& to) {
  if (op == "write") {
    // The file written last, written again (the employee file, for every pay): listed
    // already, and due already unless a flush has been since.
    if (!last_written_.empty() && p.native() == last_written_.native()) {
      if (!last_due_) unsynced_.insert(p);
      last_due_ = true;
      return;
    }
    last_written_ = p;
    last_due_ = true;
    written_.insert(p);
    unsynced_.insert(p);
  } else if (op == "create") {
    written_.insert(p);
    unsynced_.insert(p);
    unsynced_dirs_.insert(p.parent_path());
  } else if (op == "unlink") {
    written_.erase(p);
    unsynced_.erase(p);
    unsynced_dirs_.insert(p.parent_path());
  } else if (op == "rename") {
    if (written_.erase(p)) written_.insert(to);
    if (unsynced_.erase(p)) unsynced_.insert(to);
    unsynced_dirs_.insert(p.parent_path());
    unsynced_dirs_.insert(to.parent_path());
  }
  if (op != "write") last_written_.clear();
}

int WrittenFiles::Sync(Dos& dos) {
  last_due_ = false;  // (it stays due below if it cannot be flushed)
  // What a DOS close left held in a leased file's buffer goes to the file first.
  const int held = dos.WriteHeldBytes();
  std::vector<fs::path> due;
  for (const fs::path& p : written_) {
    if (!unsynced_.count(p)) continue;  // flushed since it last changed
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    due.push_back(p);
  }
  // The files and the folders whose names changed, several at once (the names are all
  // made already); with a trace, one after the other, in the order it notes.
  const std::vector<fs::path> dirs(unsynced_dirs_.begin(), unsynced_dirs_.end());
  const std::vector<int> errors = host::SyncTogether(due, dirs, dos.trace);
  int first = held;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (errors[i] != 0) {
      if (first == 0) first = errors[i];
      continue;
    }
    // What a file still open writes next is flushed by the next call.
    if (i >= due.size())
      unsynced_dirs_.erase(dirs[i - due.size()]);
    else if (!dos.WritingTo(due[i]))
      unsynced_.erase(due[i]);
  }
  return first;
}

}  // namespace orv
