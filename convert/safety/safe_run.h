#pragma once
// The safe conversion of one data set: one run per directory at a time (a lock held
// from the name to the end), the set's state read before anything changes, a set
// already converted or not convertible refused with nothing changed, an interrupted
// run put back from its backup and converted afresh, a backup of every file of the set
// on disk before the first change, the new files on disk before the set counts as
// done, and an exit status that says what happened.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "convert/reconcile/old_side_reader.h"
#include "convert/run.h"
#include "convert/safety/backup.h"
#include "platform/dos/host_changes.h"
#include "platform/host/files.h"

namespace orv {

class SafeRun {
 public:
  explicit SafeRun(Run& run);
  ~SafeRun();
  SafeRun(const SafeRun&) = delete;
  SafeRun& operator=(const SafeRun&) = delete;

  // After the name is known: takes the lock, reads the state, refuses what must not be
  // converted, puts back an interrupted run, makes the backup. True when the
  // conversion may go on; otherwise the reason is shown and the exit status is set.
  bool Begin();
  // After each converter: what the shared files now hold, for a later restore; the
  // files written so far start on their way to the disk.
  void AfterConverter();
  // After the ledgers' converters (G/L, A/P, A/R), whose new files nothing later in the
  // run changes: a large set's report starts proving them while the payroll is converted.
  void LedgersConverted();
  // After the payroll's converters, the same for the payroll's files, proven while the
  // end of the run deletes the old files and flushes the new ones.
  void PayrollConverted();
  // Before the end of the run deletes the old files of DOS names `going` (those that
  // exist): the new files are flushed, and the files the backup holds among them are
  // journaled as changed, together.
  void BeforeDeletingOld(const std::vector<std::string>& going);
  // At the end of the sequence: a clean run is flushed and marked done (status 0);
  // otherwise the set stays "in progress", with what the user can do (status 1).
  void Finish();

  // What the user can do now that the set has been changed: said after an abort or
  // a stop by signal.
  std::string RecoveryNote() const;
  // What to do instead when running again cannot mend what failed (an old file that is
  // read-only, a file the conversion needs that the set does not have); "" otherwise.
  std::string CureNote() const;

  const std::filesystem::path& SetDir() const { return set_dir_; }
  const std::filesystem::path& Backup() const { return backup_; }

 private:
  bool Refuse(const std::string& text, int status);
  // The set is "in progress": the last run's work undone, for a conversion afresh.
  bool Retry();
  // Journals what the files of the set the run changed hold now (and, after a clean
  // run, the rest of the set's files), then that the journal is complete; 0 or the errno of its
  // write.
  int JournalOwn(bool clean);
  bool OnChange(const std::filesystem::path& p);
  void JournalShared();
  bool BackupHolds(const std::string& name) const;
  // The backup is in place: its old files start being read for the report.
  void Backed(const Manifest& manifest);
  // The hand-over of the written files to the kernel ends: `finish` lets it hand over
  // whatever changed since its last look first, else it stops at once.
  void StopWritingOut(bool finish);
  // The reconciliation report of the old files in the backup against the files this
  // run wrote, into the backup folder; whether every check balances.
  bool Reconcile();
  // Starts proving the report's groups `first` to `last` (not included) on a thread.
  void ProveAhead(std::size_t first, std::size_t last);
  // Waits for the groups being proven ahead (see LedgersConverted), if any are under way.
  void EndProofsAhead();

  // What the file layer asks and tells about each change it makes to a host file (see
  // Dos::changes): a change is allowed as OnChange says, and the files written are
  // listed for the flushes of the durable order.
  class Guard final : public HostChanges {
   public:
    explicit Guard(SafeRun& safe) : safe_(safe) {}
    bool Allow(std::string_view, const std::filesystem::path& p,
               const std::filesystem::path& to) override {
      return safe_.OnChange(p) && (to.empty() || safe_.OnChange(to));
    }
    void Done(std::string_view op, const std::filesystem::path& p,
              const std::filesystem::path& to) override {
      safe_.written_.Done(op, p, to);
    }

   private:
    SafeRun& safe_;
  };

  Run& run_;
  Guard guard_{*this};
  WrittenFiles written_;
  std::filesystem::path set_dir_;
  std::filesystem::path backup_;
  host::FolderLock lock_;  // the directory's (see DirectoryLock)
  bool backed_up_ = false;
  // Shared files the run has changed, and those whose content is journaled.
  std::set<std::string> shared_changed_;
  // The last path a change was allowed to without anything to note: the employee file
  // is written for every pay, and its name need not be taken apart each time.
  std::string last_plain_change_;
  std::set<std::string> shared_recorded_;
  // The files of the set the backup holds, and those of its own files the run changed.
  std::set<std::string> backed_names_;
  std::set<std::string> own_changed_;
  // The bytes of the set's files as backed up: what decides whether threads pay.
  std::uint64_t set_bytes_ = 0;
  // The old side of the report, read while the converters work.
  std::unique_ptr<reconcile::OldSideReader> old_side_;
  // The groups of its proof made ahead of it, and the threads making them.
  std::unique_ptr<reconcile::ProvenAhead> proven_ahead_;
  std::vector<std::thread> ahead_threads_;
  // Hands the files the run writes to the kernel to write out while the converters
  // work, on a thread of its own (see safe_run.cpp); there while the run writes.
  class WritingOut;
  std::unique_ptr<WritingOut> writing_out_;
};

// The lock of a directory's conversions, held while the object lives (see safe_run.cpp).
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::filesystem::path& dir);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  bool Held() const { return lock_.held(); }

 private:
  host::FolderLock lock_;
};

// Whether a text can be a data set's name: what DOS allows in a file's base name.
bool ValidSetName(std::string_view name, std::string* why);

// `convert --restore NAME` in `dir`: puts back the files the conversion changed from the
// backup, removes what it made, and removes the backup; files it never changed stay as
// they are. Messages go to `out` (what was done) and `err` (why not); the status is
// 0 when the set was put back, 1 when that failed midway, 2 when refused. Each message
// on `err` begins with `program`, the program's name as called.
// With `force`, the files changed since the run wrote them (someone's work) are moved into
// a folder NAME.orv-changed-YYYYMMDD-HHMMSS beside the set first; without, the restore is
// refused (2) naming them.
int RestoreSet(const std::filesystem::path& dir, const std::string& name, std::FILE* out,
               std::FILE* err, HostTrace* trace = nullptr, bool force = false,
               std::string_view program = "convert");

}  // namespace orv
