#pragma once
// Starting an archive program of a distribution disk. The archives on the disks are
// self-extracting ZIP programs for DOS, which cannot run here; an archive that is a
// ZIP (with or without the program in front) is unpacked by Info-ZIP unzip instead.
// A file that is a host program is started with the parameter words, DOS names with a
// drive translated to host paths. No shell is involved, and neither program can wait
// on the user (archive_child.h). Their output goes to the current window as it comes,
// as the archive's own output would have.
//
// A ZIP archive's entry list is checked first: an entry with an absolute name, a ".."
// part or a link, and an entry that is password-protected, refuse the archive before
// anything is written. It is then unpacked into a private folder inside the target and
// its files are moved in as DOS would store them: under upper-case names, replacing a
// file whose name differs only in case, into the directories that are there (matched
// in any case). A link in the target where a directory of the archive goes is never
// followed: the archive is refused, naming it, and nothing of it is moved in.
#include <cstdint>
#include <string>
#include <string_view>

#include "install/install_run.h"

namespace orv::install {

struct ArchiveOutcome {
  // 0 when the archive ran and unpacked everything; otherwise the DOS error shown:
  // 2 or 3 when it or its target is missing, 5 when it would leave the target or
  // holds a password-protected entry, 11 ("invalid format") when it is neither a
  // readable ZIP archive nor a host program or its unpacking failed, 100/101 for a
  // read or write failure, 8 for too little memory, and the codes of the start (unzip
  // missing: 2).
  std::uint16_t code = 0;
  // What happened, in one line naming the archive (empty when it went well).
  std::string detail;
};

ArchiveOutcome StartArchive(InstallRun& run, const std::string& program, const std::string& params);

// Whether an entry name of an archive stays inside the directory it is unpacked into:
// not absolute, and no ".." among its parts ("/" and "\" both separate parts).
bool EntryStaysInside(std::string_view name);

}  // namespace orv::install
