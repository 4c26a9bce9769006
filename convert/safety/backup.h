#pragma once
// The backup folder beside a data set: a copy of every file of the set taken before the
// run changes anything (each its own storage, never another name of a file of the set),
// its manifest (name, size, SHA-256), the state of the set (a conversion in progress,
// done, or put back) and a journal of the files the run changed and what it left in them.
//
//   ACME.orv-backup/manifest.txt   what the set held before the run
//   ACME.orv-backup/state          "in progress", "done" or "restored", with the time
//   ACME.orv-backup/journal.txt    the files the run changed, and what it left in them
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
  // Where the file was a symbolic link: what it pointed to (the copy holds the bytes
  // it led to); empty for a plain file.
  std::string link_target;
};

struct Manifest {
  std::string set_name;
  std::string program;  // name and version of the program that made it
  std::string made;     // when, "YYYY-MM-DD HH:MM:SS" local time
  // Whether the journal beside it names the set's own files the run changed (a backup
  // made by an earlier version journaled the shared files only).
  bool journals_own = true;
  std::vector<ManifestEntry> files;

  const ManifestEntry* Find(std::string_view name) const;
};

std::string FormatManifest(const Manifest& m);
// False, with *error saying why, when the text is not a whole manifest.
bool ParseManifest(std::string_view text, Manifest* m, std::string* error);

// kRestored: the old files are back and the folder is on its way out (a restore that
// could not remove it all leaves it so).
enum class SetState { kNone, kInProgress, kDone, kRestored, kUnreadable };
struct StateRecord {
  SetState state = SetState::kNone;
  std::string since;  // the time it was set
};
StateRecord ReadState(const std::filesystem::path& backup);
// Writes the state whole (a temporary file renamed over it) and flushes it.
int WriteState(const std::filesystem::path& backup, SetState state, std::string_view when,
               HostTrace* trace);
// What the state file holds for `state`, set at `when`.
std::string StateText(SetState state, std::string_view when);

// The journal: "change NAME" before the run first changes a file that the backup holds
// or that the sets share (flushed before the change), and once the run is done with
// them "wrote SHA NAME" (or "gone NAME") for every file it changed; at the end of a
// clean run "kept SHA NAME" for every other file of the set, and "complete" once the
// journal names every file the run changed. The last line about a file holds.
enum class JournalKind { kChange, kWrote, kGone, kKept };
struct JournalEntry {
  JournalKind kind = JournalKind::kChange;
  std::string sha256;  // for kWrote and kKept
};
struct Journal {
  std::map<std::string, JournalEntry> files;
  bool complete = false;
};
Journal ReadJournal(const std::filesystem::path& backup);
// Appends lines (each ending in a newline) and flushes them.
int AppendJournal(const std::filesystem::path& backup, std::string_view lines, HostTrace* trace);

// The local time now as "YYYY-MM-DD HH:MM:SS".
std::string TimeNow();

// Makes the backup of `own` and `shared` (names in `set_dir`) for the set: a copy of
// each file (its SHA-256 taken while it is copied), the manifest and the state "in
// progress", all flushed, and the folder renamed into place. Returns "" or what went
// wrong (nothing of the set is then touched; the partial folder is removed, also when
// the program is stopped meanwhile).
std::string MakeBackup(const std::filesystem::path& set_dir, std::string_view set_name,
                       const std::vector<std::string>& own, const std::vector<std::string>& shared,
                       std::string_view program, HostTrace* trace, Manifest* made = nullptr);

// Whether the backup folder and what it is made of (old/, manifest, state, journal) are
// what they seem: "" or why not (a symbolic link in the place of one of them: a backup
// that belongs to another directory, never to be read or written through).
std::string CheckBackupFolder(const std::filesystem::path& backup);

// Reads and checks a backup: the folder as CheckBackupFolder has it, the manifest
// whole, and every copy of the size and SHA-256 the manifest gives. "" or what is wrong.
std::string CheckBackup(const std::filesystem::path& backup, Manifest* manifest);

// What the set's directory holds now against what the run recorded, before a retry or
// a restore changes anything.
struct SetAssessment {
  // The set's files the run changed and that still hold what it left (or that it was
  // writing when it stopped): put back from the backup, or removed where the backup has
  // no such file.
  std::vector<std::string> undo;
  // The set's files that changed after the run wrote them, or that were made after it:
  // the user's work, never to be discarded.
  std::vector<std::string> users_work;
  // Old files the run never changed that differ from their copies: the user's newer data.
  std::vector<std::string> newer_old;
  // Shared files another conversion has written since this run, and why they stay.
  std::vector<std::string> shared_kept;
};
// `done`: the set was converted (every file of the set then belongs to the conversion).
SetAssessment AssessSet(const std::filesystem::path& set_dir, const Manifest& manifest,
                        const Journal& journal, bool done);

// Moves `names` (files of the set) into a new folder NAME.orv-changed-YYYYMMDD-HHMMSS
// beside the set, flushed; *folder names it. "" or what went wrong.
std::string SetAside(const std::filesystem::path& set_dir, std::string_view set_name,
                     const std::vector<std::string>& names, HostTrace* trace,
                     std::filesystem::path* folder);

// Backs up `names` again as they are now (old files the user changed after the backup):
// each copy replaced whole and the manifest rewritten. "" or what went wrong.
std::string BackUpAgain(const std::filesystem::path& set_dir, const std::filesystem::path& backup,
                        Manifest* manifest, const std::vector<std::string>& names,
                        HostTrace* trace);
// Finishes what a BackUpAgain stopped between its manifest and its copies left: a new
// copy the manifest names takes its place, one it does not name is removed.
void FinishBackingUpAgain(const std::filesystem::path& backup, HostTrace* trace);

struct RestoreResult {
  std::string error;                 // "" when the set was put back
  std::vector<std::string> removed;  // files the run had made, removed
};
// Undoes what the assessment found the run did: each file of `undo` put back whole as
// the manifest has it (a link again where it was one), or removed where the manifest
// has none; what the run left half made is removed too. Nothing else is touched. The
// backup must have passed CheckBackup.
RestoreResult RestoreFromBackup(const std::filesystem::path& set_dir,
                                const std::filesystem::path& backup, const Manifest& manifest,
                                const SetAssessment& assessment, HostTrace* trace);

// Removes a backup folder whose set is back: its state last, so that a removal cut
// short leaves a folder the next run reads as put back. 0 or the errno.
int RemoveBackupFolder(const std::filesystem::path& backup, HostTrace* trace);

}  // namespace orv
