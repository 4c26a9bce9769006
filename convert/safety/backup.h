#pragma once
// The backup folder beside a data set: a copy of every file of the set taken before the
// run changes anything, its manifest (name, size, SHA-256), the state of the set (a
// conversion in progress, or done) and a journal of the shared files the run replaced.
//
//   ACME.orv-backup/manifest.txt   what the set held before the run
//   ACME.orv-backup/state          "in progress" or "done", with the time
//   ACME.orv-backup/journal.txt    shared files the run changed, and what it wrote
//   ACME.orv-backup/old/           the copies, under their own names
//
// The folder is made under a temporary name and renamed into place only when every
// copy, the manifest and the state are on disk: a folder of the final name is always
// whole. Its name ends in ".orv-backup", which no file of a set ever has.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/host_files.h"

namespace orv {

inline constexpr std::string_view kBackupSuffix = ".orv-backup";

// The backup folder of a set (its name upper-cased, as DOS names it) in `set_dir`.
std::filesystem::path BackupFolder(const std::filesystem::path& set_dir, std::string_view set_name);
// The folder a backup is made in before it is complete.
std::filesystem::path PartialBackupFolder(const std::filesystem::path& set_dir,
                                          std::string_view set_name);

struct ManifestEntry {
  std::string name;  // relative to the set's directory, as named on the disk
  std::uint64_t size = 0;
  std::string sha256;
  bool shared = false;  // a file shared by the sets of the directory
};

struct Manifest {
  std::string set_name;
  std::string program;  // name and version of the program that made it
  std::string made;     // when, "YYYY-MM-DD HH:MM:SS" local time
  std::vector<ManifestEntry> files;

  const ManifestEntry* Find(std::string_view name) const;
};

std::string FormatManifest(const Manifest& m);
// False, with *error saying why, when the text is not a whole manifest.
bool ParseManifest(std::string_view text, Manifest* m, std::string* error);

enum class SetState { kNone, kInProgress, kDone, kUnreadable };
struct StateRecord {
  SetState state = SetState::kNone;
  std::string since;  // the time it was set
};
StateRecord ReadState(const std::filesystem::path& backup);
// Writes the state whole (a temporary file renamed over it) and flushes it.
int WriteState(const std::filesystem::path& backup, SetState state, std::string_view when,
               HostTrace* trace);

// The journal of shared files: "change NAME" before the run first changes a shared
// file, "wrote NAME SHA" (or "gone NAME") once the run is done with it.
struct Journal {
  std::map<std::string, std::string>
      changed;  // name -> the SHA-256 the run left ("" unknown, "-" gone)
};
Journal ReadJournal(const std::filesystem::path& backup);
// Appends one line and flushes it.
int AppendJournal(const std::filesystem::path& backup, std::string_view line, HostTrace* trace);

// The local time now as "YYYY-MM-DD HH:MM:SS".
std::string TimeNow();

// Makes the backup of `own` and `shared` (names in `set_dir`) for the set: links to
// the files (copies where links cannot be made),
// manifest, state "in progress", all flushed, and the folder renamed into place.
// Returns "" or what went wrong (nothing of the set is then touched; the partial
// folder is removed).
std::string MakeBackup(const std::filesystem::path& set_dir, std::string_view set_name,
                       const std::vector<std::string>& own, const std::vector<std::string>& shared,
                       std::string_view program, HostTrace* trace);

// Reads and checks a backup: the manifest whole, and every copy of the size and SHA-256
// the manifest gives. Returns "" or what is wrong.
std::string CheckBackup(const std::filesystem::path& backup, Manifest* manifest);

struct RestoreResult {
  std::string error;                 // "" when the set was put back
  std::vector<std::string> kept;     // shared files left as they are, and why
  std::vector<std::string> removed;  // files the run had made, removed
};
// Puts the set back as the manifest says: removes the set's own files that the
// manifest does not hold, puts back every file it holds (each replaced whole), and
// the shared files the run changed while they still hold what the run left there.
// The backup must have passed CheckBackup.
RestoreResult RestoreFromBackup(const std::filesystem::path& set_dir,
                                const std::filesystem::path& backup, const Manifest& manifest,
                                HostTrace* trace);

}  // namespace orv
