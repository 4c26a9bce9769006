#pragma once
// DOS file services on the host: DOS names resolved through the drive map and matched
// case-insensitively, the pending I/O result, the critical-error record, and fault
// injection for tests.
//
// As on the original platform, every file operation leaves a pending result that the
// next check takes; while a result is pending, further file operations do nothing and
// leave it as it is.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/drive_map.h"
#include "platform/dos/errors.h"
#include "platform/dos/host_changes.h"
#include "platform/dos/host_file_cache.h"
#include "platform/dos/host_files.h"

namespace orv {

class RecordFile;
class WriteBehind;

// A planned failure of a file operation, for tests of the error paths.
struct Fault {
  long at_op = 0;    // fail the Nth counted operation (1-based); 0: use `file`
  std::string file;  // fail every operation on this DOS name (case-insensitive base name)
  std::uint16_t code = doserr::kAccessDenied;
  int critical = -1;     // a DOS critical-error code to record beside it, or -1
  bool lasting = false;  // with at_op: every later operation fails too (a disk that died)
};

// The kinds of counted operation, for fault plans and the fault sweep's report.
enum class DosOp {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kSeek,
  kClose,
  kErase,
  kRename,
  kAttr,
  kMkDir,
  kChDir
};

class Dos {
 public:
  // `cwd` is the host directory that stands for the current directory (default: the
  // process's own).
  explicit Dos(DriveMap map = DriveMap::FromEnvironment(), std::filesystem::path cwd = {});
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // The pending I/O result: taking it clears it.
  std::uint16_t IoResult();
  // Takes the pending result and the critical-error record and lets them go: for the
  // few places where a failure is expected and means nothing (it then does not count
  // in FailureCount). Returns the result taken.
  std::uint16_t DropResult();
  // The same, but only a result among `expected` (without a critical error) is let go
  // as meaning nothing; any other still counts as a failure in FailureCount.
  std::uint16_t DropResult(std::initializer_list<std::uint16_t> expected);
  std::uint16_t PendingResult() const { return pending_; }
  void SetPending(std::uint16_t code);
  // The critical-error record: whether a critical error happened since the last
  // take, and its code; taking clears it.
  bool TakeCritical(int* code);

  // Host path of a DOS name; nullopt for a name on a drive that does not exist or a
  // path that climbs above its root. Existing files and directories are matched
  // case-insensitively; a missing last part is spelt in upper case, as DOS creates it.
  std::optional<std::filesystem::path> HostPath(std::string_view dos_name) const;
  // The same, and where the last part was found under its own spelling, its status (not
  // followed through a link) in *found, with *have set: what the operation would
  // otherwise ask the host once more.
  std::optional<std::filesystem::path> HostPath(std::string_view dos_name, struct stat* found,
                                                bool* have) const;

  // File attributes (existence): true when the name's attributes can be read (a
  // directory counts). Does nothing and answers false while a result is pending.
  // Sets *attr: bit 0 read-only (no write permission bits), bit 4 directory.
  bool GetAttr(std::string_view name, std::uint8_t* attr = nullptr);
  // Whether the last attribute read failed (rather than finding no such file), and
  // with what; RaiseAttrFailure makes that failure the pending result (with its
  // critical error), for a caller that must not take a failed read for absence.
  bool AttrFailed() const { return attr_failure_.code != 0; }
  void RaiseAttrFailure();
  void Erase(std::string_view name);
  void Rename(std::string_view from, std::string_view to);
  void MkDir(std::string_view name);
  void ChDir(std::string_view name);  // also changes the current drive when named
  char CurrentDrive() const { return current_drive_; }
  bool SetCurrentDrive(char letter);
  std::string CurrentDir(char drive = 0) const;  // "C:\ORV" style
  bool DriveExists(char letter) const;
  // Free space in bytes as DOS reported it: capped at 2^31 - 1; -1 for no such drive.
  std::int32_t DiskFree(char drive = 0) const;

  // DOS switches that have no effect on this platform but keep their state.
  bool ctrl_break_check = true;
  bool write_verify = false;

  // Fault injection.
  void InjectFault(const Fault& f) { faults_.push_back(f); }
  void ClearFaults() { faults_.clear(); }
  long OpCount() const { return op_count_; }
  // When set, the kind of every counted operation is appended, in order.
  std::vector<DosOp>* op_log = nullptr;
  // How many file operations have failed so far (planned or real), so that a caller can
  // tell whether a stretch of work went without any failure.
  long FailureCount() const { return failures_; }
  // Flushes and closes every record file still open, and closes the handles kept
  // after DOS closes (the end of the program).
  void CloseAll();
  // Really closes the host handles kept after DOS closes (see RecordFile::Close). Done
  // first by everything that could leave a kept handle standing for another file than
  // its name now names: a create, an erase, a rename, a new directory, a change of the
  // current directory or drive, a child program and the end of the program.
  void CloseKeptFiles();

  // The DOS name of the file that the last failed operation was about (empty when the
  // failure named no file), for messages that say which file failed.
  const std::string& LastFailedName() const { return failed_name_; }

  // Changes to host files. Every create, truncation, first write after an open, erase
  // and rename asks `changes` first (when set) with the host path it is about to change,
  // and tells it when the change is made; a refusal makes the operation fail with "File
  // access denied". The data safety of the conversion installs its own, to see the
  // shared files a run replaces, to make sure that nothing changes before the old files
  // are backed up, and to know what to flush.
  HostChanges* changes = nullptr;
  // Whether a record file is open on the host file `p` with writes since its open.
  bool WritingTo(const std::filesystem::path& p) const;
  // Told when an open has waited for another program to let go of the file (its DOS
  // name, true) for a while, and again when the wait is over (false).
  using WaitNotice = std::function<void(std::string_view name, bool waiting)>;
  WaitNotice on_wait;
  // When set, notes every host change and flush in order (tests of the durable order).
  HostTrace* trace = nullptr;
  // Whether a DOS close keeps the host handle for the next open of the name (see
  // RecordFile): the kept layer. Without, every DOS close closes the host file and every
  // open opens it, the plain layer; the files, the screen and the results are the same.
  // The setting ORV_KEEP_FILES=0 starts a program with the plain layer. (Switched before
  // any file is opened.)
  void SetKeepFiles(bool keep);
  bool KeepsFiles() const { return keeps_files_; }
  static bool KeepFilesByDefault();
  // Whether kept handles are watched by the kernel (see RecordFile); without, each
  // reuse looks at the file's path, and nothing is leased. Read at each keep: a watch
  // made before a switch stays until its file is let go.
  void SetWatchKeptFiles(bool watch) { watch_kept_ = watch; }
  // Whether a DOS close of a leased file may leave what was written in its buffer, for
  // the next open, until the kernel asks for the lease back, the kept handle is closed,
  // the files are flushed (WriteHeldBytes) or the program ends (see HoldLease). Another
  // program still reads every byte written; what a crash of this one loses is what it
  // wrote since the file was last leased. Off unless the program says otherwise: the
  // conversion, whose journal puts back any file changed by a run that did not end.
  void SetHoldLeasedWrites(bool hold) { hold_leased_writes_ = hold; }
  bool HoldsLeasedWrites() const { return hold_leased_writes_; }
  // Whether a record file's full window of writes, as a file grows, is written by the
  // file layer's writing thread while the program fills the next (see WriteBehind);
  // every write is in the host file at the DOS close as before. Off unless the program
  // says otherwise: the conversion of a large set.
  void SetWriteBehind(bool on) { write_behind_on_ = on; }
  bool WritesBehind() const { return write_behind_on_; }
  // Writes what the kept handles hold unwritten to their files; the errno of a failed
  // write, or 0. A write held after its DOS close that failed at any time is said here
  // and as the result of the next file operation.
  int WriteHeldBytes();

 private:
  friend class RecordFile;
  // The host handles of open and DOS-closed files (see host_file_cache.h).
  using HostFileId = orv::HostFileId;
  using HostHandle = orv::HostHandle;
  using KeptFile = orv::KeptFile;
  static constexpr std::uint64_t kLeasedBytes = orv::kLeasedBytes;
  int Release(HostHandle& h) { return files_->Release(h); }
  int Unlease(HostHandle& h) { return files_->Unlease(h); }
  void Keep(KeptFile f) { files_->Keep(std::move(f)); }
  bool TakeKept(std::string_view name, bool writable, KeptFile* out, struct stat* st) {
    return files_->Take(name, writable, out, st);
  }

  // Starts a counted operation on `name`: false (and the operation is not done)
  // when a result is pending or a planned fault hits it.
  bool Begin(DosOp op, std::string_view name);
  void Fail(const DosError& e);
  // Whether a change to the host file may be made (`changes`), noted in the trace; and
  // that it has been made.
  bool MayChange(std::string_view op, const std::filesystem::path& p,
                 const std::filesystem::path& to = {});
  void Changed(std::string_view op, const std::filesystem::path& p,
               const std::filesystem::path& to = {});
  std::filesystem::path RootOf(char drive) const;
  // The drive's root of a DOS name and the parts below it, with the current directory
  // in front of a relative name and "." and ".." resolved; false for a drive that does
  // not exist or a path that climbs above its root.
  bool PathParts(std::string_view dos_name, std::filesystem::path* root,
                 std::vector<std::string>* parts) const;
  // The host path of a DOS name spelt as given. When every part of it exists with that
  // spelling, HostPath gives the same path.
  std::optional<std::filesystem::path> SpeltPath(std::string_view dos_name) const;

  DriveMap map_;
  char current_drive_ = 'C';
  std::map<char, std::string> cur_dir_;  // per drive, relative to its root, '/'-separated
  std::uint16_t pending_ = 0;
  bool critical_happened_ = false;
  int critical_code_ = 0;
  std::vector<Fault> faults_;
  long op_count_ = 0;
  long failures_ = 0;
  DosError attr_failure_{};
  std::vector<RecordFile*> open_files_;  // a few at a time
  std::string current_name_;             // the DOS name of the operation under way
  std::string failed_name_;
  // Whether kept handles are watched (SetWatchKeptFiles), read by the kept layer.
  bool watch_kept_ = true;
  bool keeps_files_ = true;
  bool hold_leased_writes_ = false;
  bool held_error_told_ = false;          // the failed held write has been a result already
  std::unique_ptr<HostFileCache> files_;  // the kept layer or the plain one
  bool write_behind_on_ = false;
  std::unique_ptr<WriteBehind> write_behind_;  // made when first needed
  WriteBehind& Behind();
};

}  // namespace orv

// The record file is the file layer's other half: most users of Dos need both.
#include "platform/dos/record_file.h"
