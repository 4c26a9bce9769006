#pragma once
// Starting an archive program of a distribution disk. The archives on the disks are
// self-extracting ZIP programs for DOS, which cannot run here; an archive that is a
// ZIP (with or without the program in front) is unpacked by Info-ZIP unzip instead.
// A file that is a host program is started with the parameter words, DOS names with a
// drive translated to host paths. No shell is involved, and neither program can wait
// on the user (archive_child.h). Their output goes to the current window as it comes,
// as the archive's own output would have.
//
// A ZIP archive's directory is read and checked first: an entry with an absolute name
// (a drive included), a ".." part, a name DOS cannot hold or a link, an entry that is
// password-protected, and an archive without files, refuse the archive before anything
// is written; so does a damaged archive or one cut short. It is then unpacked into a private folder
// inside the target and its files are moved in as DOS would store them: under upper-case names,
// replacing a file whose name differs only in case, into the directories that are there (matched in
// any case). A link in the target where a directory of the archive goes is never followed: the
// archive is refused, naming it, and nothing of it is moved in.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "install/install_run.h"

namespace orv::install {

struct ArchiveOutcome {
  // 0 when the archive ran and unpacked everything; otherwise the DOS error shown:
  // 2 or 3 when it or its target is missing, 5 when it would leave the target, holds
  // a name DOS cannot hold, a link or a password-protected entry, 11 ("invalid
  // format") when it is empty, damaged, neither a ZIP archive nor a host program, or
  // its unpacking failed, 100/101 for a
  // read or write failure, 8 for too little memory, and the codes of the start (unzip
  // missing: 2).
  std::uint16_t code = 0;
  // What happened, in one line naming the archive (empty when it went well).
  std::string detail;
};

ArchiveOutcome StartArchive(InstallRun& run, const std::string& program, const std::string& params);

// Whether an entry name of an archive stays inside the directory it is unpacked into:
// not absolute (a drive in front counts), and no ".." among its parts ("/" and "\"
// both separate parts).
bool EntryStaysInside(std::string_view name);

// Why a name cannot be a DOS file name, when it cannot: a character DOS does not
// allow, more than 8 characters before the dot or 3 after it, more than one dot, or
// the name of a DOS device (CON, AUX, NUL, PRN, COM1 to COM4, LPT1 to LPT3, CLOCK$,
// with any extension).
std::optional<std::string> WhyNotDosName(std::string_view part);
// The same for each part of an entry's path ("/" and "\" separate them).
std::optional<std::string> WhyNotDosNames(std::string_view name);

// The room the files and directories of a ZIP archive take once unpacked into the
// host directory `target`: each rounded up to whole allocation units of its disk, as
// its directory states them. nullopt when the file is no readable ZIP archive.
std::optional<std::uint64_t> UnpackedRoom(const std::filesystem::path& archive,
                                          const std::filesystem::path& target);

}  // namespace orv::install
