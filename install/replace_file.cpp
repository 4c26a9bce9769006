/*
 * Replaces a file by way of a temporary one beside it, so that the old contents stay under the
 * name until the new ones are written out. Failures are left as the pending DOS result for the
 * caller to take.
 */
#include "install/replace_file.h"

#include <filesystem>
#include <optional>

#include "platform/dos/errors.h"
#include "platform/dos/host_files.h"

namespace orv::install {

namespace fs = std::filesystem;

namespace {

constexpr char kTemporaryExtension[] = "$$$";

void FailWith(Dos& dos, int host_errno) {
  DosError e = DosErrorOf(host_errno, true);
  // A host error without a DOS code still has to count as a failure, so it becomes a disk write
  // error.
  dos.SetPending(e.code ? e.code : doserr::kDiskWriteError);
}

}  // namespace

std::string TemporaryBeside(std::string_view dos_name) {
  std::size_t dir = dos_name.find_last_of("\\:/");
  std::size_t dot = dos_name.rfind('.');
  // A dot counts only behind the last separator: "C:\CONFIG.SYS" gives "C:\CONFIG.$$$", but
  // "C:\A.B\X" gives "C:\A.B\X.$$$".
  std::string base(dot != std::string_view::npos && (dir == std::string_view::npos || dot > dir)
                       ? dos_name.substr(0, dot)
                       : dos_name);
  return base + "." + kTemporaryExtension;
}

void ReplaceWithTemporary(Dos& dos, std::string_view temporary, std::string_view dos_name) {
  // An error from writing the temporary file keeps the old file in place.
  if (dos.PendingResult() != 0) return;
  std::optional<fs::path> from = dos.HostPath(temporary);
  std::optional<fs::path> to = dos.HostPath(dos_name);
  if (!from || !to) return dos.SetPending(doserr::kPathNotFound);
  // The new contents are on the disk before the name points at them, and the new name
  // is on the disk before anything further happens.
  if (int e = host::SyncFile(*from, dos.trace); e != 0) return FailWith(dos, e);
  if (int e = host::RenameFile(*from, *to, dos.trace); e != 0) return FailWith(dos, e);
  if (int e = host::SyncDir(to->parent_path(), dos.trace); e != 0) return FailWith(dos, e);
}

void RemoveTemporary(Dos& dos, std::string_view temporary) {
  if (dos.PendingResult() != 0) return;
  dos.Erase(temporary);
  dos.DropResult();
}

}  // namespace orv::install
