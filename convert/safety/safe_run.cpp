#include "convert/safety/safe_run.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "common/startup.h"
#include "convert/reconcile/report.h"
#include "convert/safety/new_files.h"
#include "convert/safety/set_files.h"
#include "platform/host/process.h"
#include "platform/in_parallel.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

std::string ProgramVersion() { return std::string("orv-convert ") + ORV_VERSION; }

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

// The lock of a directory's conversions: the sets of one directory share the marker
// file and the tax tables, so one conversion (or restore) runs there at a time. It is
// a lock on the directory itself, which leaves no file behind and ends with the
// process however it ends.
//
// A conversion killed a moment ago can hold the lock for a few ms after its end (the
// kernel lets a killed program's files go on its own time), and the user's retry comes at
// once: the lock is waited for a little before another conversion is taken to be running.
constexpr std::chrono::milliseconds kLockWait{1000};

DirectoryLock::DirectoryLock(const fs::path& dir) { lock_.Take(dir, nullptr, kLockWait); }
DirectoryLock::~DirectoryLock() = default;

bool ValidSetName(std::string_view name, std::string* why) {
  if (name.empty()) {
    *why = "no name was given";
    return false;
  }
  if (name.size() > 8) {
    *why = "a name has at most 8 characters";
    return false;
  }
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // The characters a DOS file name cannot hold.
    if (u < 0x20 || std::strchr(" .\"*+,/:;<=>?[\\]|", c) != nullptr) {
      *why = std::string("a name cannot hold the character '") + c + "'";
      return false;
    }
  }
  return true;
}

// The files the run writes, handed to the kernel to write out while the converters
// work, so that the flush before the old files go has little left to wait for. Only a
// head start: nothing is made durable here, the flush does its work all the same, and a
// file that cannot be handed over (not made yet, renamed or removed meanwhile) is simply
// left to it. Every few tens of ms a look hands over the pages each file has grown by
// since the last look: a converter appends its records, and the pages it wrote are not
// sent again. After each converter, and before the flush, each file changed since is
// handed over whole: the employee file, rewritten in place for every pay, goes then,
// not again and again while the pays are posted.
class SafeRun::WritingOut {
 public:
  WritingOut() {
    // Outside signals stay for the main thread, whose wait for a key a stop cuts short.
    const host::OutsideSignalsBlocked blocked;
    try {
      thread_ = std::jthread([this](std::stop_token stop) {
        try {
          Loop(stop);
        } catch (const std::bad_alloc&) {
          // Short of memory the head start ends; the flush does the rest.
        }
      });
    } catch (const std::exception&) {
      // No thread (or no memory for one) to be had: the flush does all the work.
    }
  }
  ~WritingOut() { Stop(false); }
  WritingOut(const WritingOut&) = delete;
  WritingOut& operator=(const WritingOut&) = delete;

  // On the main thread: a file about to be made or written.
  void Add(const fs::path& p) {
    if (!known_.insert(p.native()).second) return;
    const std::lock_guard lock(mu_);
    added_.push_back(p);
  }
  // On the main thread: each file changed since is handed over whole, now.
  void HandOverWhole() {
    {
      const std::lock_guard lock(mu_);
      whole_due_ = true;
    }
    cv_.notify_one();
  }
  // Ends the thread: with `finish` after handing over whole what changed since its
  // last look, else at once (after the file it is at).
  void Stop(bool finish) {
    if (!thread_.joinable()) return;
    if (finish) {
      {
        const std::lock_guard lock(mu_);
        whole_due_ = true;
        last_ = true;
      }
      cv_.notify_one();
    } else {
      thread_.request_stop();
    }
    thread_.join();
  }

 private:
  // Often enough that little is left for the flush when a long converter ends, seldom
  // enough that the looks cost nothing the converters would feel.
  static constexpr std::chrono::milliseconds kLookEvery{20};

  void Loop(const std::stop_token& stop) {
    // A table of open files of its own, without the run's: while a second thread shares
    // the table, each read and write of the converters pays for it (the kernel counts
    // every use of a shared open file). The run's files it has copies of are closed at
    // once, so that none is kept open on the run's behalf (the standard ones stay, for
    // what may be said on them).
    host::OwnFileTable();
    std::vector<std::pair<fs::path, host::WriteOutMark>> files;  // this thread's own
    for (;;) {
      bool whole = false, last = false;
      {
        std::unique_lock lock(mu_);
        cv_.wait_for(lock, stop, kLookEvery, [this] { return whole_due_; });
        if (stop.stop_requested()) return;
        for (fs::path& p : added_) files.emplace_back(std::move(p), host::WriteOutMark{});
        added_.clear();
        whole = std::exchange(whole_due_, false);
        last = last_;
      }
      for (auto& [p, mark] : files) {
        if (stop.stop_requested()) return;
        host::StartWriteOutSince(p, whole, &mark);  // one that fails is left to the flush
      }
      if (last) return;
    }
  }

  std::set<std::string> known_;  // the files already added; the main thread's own
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::vector<fs::path> added_;  // with mu_: the files added since the thread's last look
  bool whole_due_ = false;       // with mu_
  bool last_ = false;            // with mu_
  std::jthread thread_;
};

SafeRun::SafeRun(Run& run) : run_(run) {
  auto dir = run.m.dos.HostPath(".");
  if (dir) set_dir_ = *dir;
}

SafeRun::~SafeRun() {
  Dos& dos = run_.m.dos;
  if (dos.changes == &guard_) dos.changes = nullptr;
  if (run_.Safety == this) run_.Safety = nullptr;
  // The reading of the backup ends before the lock that keeps the backup in place goes.
  EndProofsAhead();
  old_side_.reset();
  StopWritingOut(false);
  lock_.Release();
}

namespace {

// The program as the user called it ("orv-convert"), for the commands a message gives.
std::string CalledAs(const Machine& m) {
  return m.program_name.empty() ? std::string("convert") : m.program_name;
}

}  // namespace

bool SafeRun::Refuse(const std::string& text, int status) {
  Screen& s = run_.m.screen;
  s.WriteLnWrapped(text);
  run_.m.ErrorLine(text);
  run_.m.exit_status = status;
  return false;
}

bool SafeRun::Begin() {
  Machine& m = run_.m;
  const std::string& name = run_.DataSetName;
  std::string why;
  if (!ValidSetName(name, &why))
    return Refuse("\"" + name + "\" cannot be a data set's name: " + why + ".", 2);
  if (set_dir_.empty()) return Refuse("The current directory cannot be found.", 2);
  // Until the backup is on disk, nothing of the set may change.
  m.dos.changes = &guard_;
  run_.Safety = this;

  if (!lock_.Take(set_dir_, nullptr, kLockWait))
    return Refuse(
        "Another conversion is running in this directory; try again when it has ended. Nothing was "
        "changed.",
        2);
  backup_ = BackupFolder(set_dir_, name);

  std::error_code ec;
  if (fs::exists(fs::symlink_status(backup_, ec))) {
    if (std::string bad = CheckBackupFolder(backup_); !bad.empty())
      return Refuse("The backup of " + name + " cannot be used: " + bad +
                        " (a backup belongs to its own directory). Nothing was changed.",
                    2);
    const StateRecord st = ReadState(backup_);
    if (st.state == SetState::kDone)
      return Refuse(name + " was converted on " + st.since + "; its old files are in " +
                        backup_.filename().string() + ". Nothing was changed.",
                    2);
    if (st.state == SetState::kRestored || st.state == SetState::kNone) {
      // What a restore that could not remove the folder left: the set is back.
      if (int e = RemoveBackupFolder(backup_, m.dos.trace))
        return Refuse("The old files of " + name + " were put back, but its backup folder " +
                          backup_.filename().string() + " cannot be removed (" + std::strerror(e) +
                          "); remove it, then run " + CalledAs(m) + " again. Nothing was changed.",
                      2);
      host::SyncDir(set_dir_, m.dos.trace);
    } else {
      return Retry();
    }
  }

  const SetListing files = ListSetFiles(set_dir_, name);
  if (!files.error.empty()) return Refuse("The directory cannot be read: " + files.error + ".", 2);
  if (!files.clashes.empty()) {
    std::string text = "Files of " + name + " differ only in case:";
    // Appended: g++ 12 at -O3 warns on " " + a string (-Wrestrict).
    for (const auto& group : files.clashes) text.append(" ").append(JoinNames(group)).append(";");
    text.back() = '.';
    return Refuse(
        text + " Keep one of each and run " + CalledAs(m) + " again. Nothing was changed.", 2);
  }
  if (files.own.empty())
    return Refuse("No file of the data set " + name + " is in this directory. Nothing was changed.",
                  2);
  for (const std::string& n : files.own) {
    if (fs::is_directory(set_dir_ / n, ec))
      return Refuse(n + " is a folder, not a file of the data set. Nothing was changed.", 2);
  }
  if (const std::string special = SpecialFileOf(set_dir_, files); !special.empty())
    return Refuse(special + ", not a file of the data set. Nothing was changed.", 2);
  const std::vector<std::string> converted = FilesInNewLayout(set_dir_, files.own, name);
  if (!converted.empty())
    return Refuse(name + " is already converted: " + JoinNames(converted) +
                      (converted.size() == 1 ? " is a file" : " are files") +
                      " of the new version. Nothing was changed.",
                  2);

  Manifest made;
  const std::string failed =
      MakeBackup(set_dir_, name, files.own, files.shared, ProgramVersion(), m.dos.trace, &made);
  if (!failed.empty())
    return Refuse(
        "The backup of " + name + " could not be made (" + failed + "). Nothing was changed.", 1);
  Backed(made);
  return true;
}

bool SafeRun::Retry() {
  Machine& m = run_.m;
  const std::string& name = run_.DataSetName;
  // The last run was killed, lost its power, ran out of disk or ended with an error:
  // what it did is undone and the set is converted afresh. Only what it did: a file it
  // wrote that has changed since is someone's work, and an old file it never reached
  // that has changed since is the user's newer data.
  FinishBackingUpAgain(backup_, m.dos.trace);
  Manifest manifest;
  std::string bad = CheckBackup(backup_, &manifest);
  if (!bad.empty())
    return Refuse("The backup of " + name + " in " + backup_.filename().string() + " is damaged (" +
                      bad + "). Nothing was changed.",
                  2);
  const SetAssessment plan = AssessSet(set_dir_, manifest, ReadJournal(backup_), false);
  if (!plan.users_work.empty())
    return Refuse(JoinNames(plan.users_work) + (plan.users_work.size() == 1 ? " has" : " have") +
                      " changed since the last conversion of " + name + " wrote " +
                      (plan.users_work.size() == 1 ? "it" : "them") +
                      ", and may hold your work. Nothing was changed. To put the old files back "
                      "and keep " +
                      (plan.users_work.size() == 1 ? "that file" : "those files") + " aside, run " +
                      CalledAs(m) + " --restore " + name + " --force.",
                  2);
  RestoreResult r = RestoreFromBackup(set_dir_, backup_, manifest, plan, m.dos.trace);
  if (r.error.empty() && !plan.newer_old.empty())
    r.error = BackUpAgain(set_dir_, backup_, &manifest, plan.newer_old, m.dos.trace);
  if (!r.error.empty())
    return Refuse("The old files of " + name + " could not all be put back (" + r.error +
                      "); run " + CalledAs(m) + " again, or " + CalledAs(m) + " --restore " + name +
                      ".",
                  1);
  host::RemoveFile(backup_ / "journal.txt", m.dos.trace);
  for (const char* report : {"report.txt", "report.json", "report.html"})
    host::RemoveFile(backup_ / report, m.dos.trace);
  m.screen.WriteLnWrapped("The last conversion of " + name +
                          " did not end; its old files were put back.");
  for (const std::string& n : plan.newer_old)
    m.screen.WriteLnWrapped(n +
                            " has changed since; it is converted as it is now (backed up again).");
  for (const std::string& k : plan.shared_kept) m.screen.WriteLnWrapped("Kept as it is: " + k);
  Backed(manifest);
  return true;
}

void SafeRun::Backed(const Manifest& manifest) {
  backed_up_ = true;
  for (const ManifestEntry& e : manifest.files) {
    backed_names_.insert(e.name);
    set_bytes_ += e.size;
  }
  run_.m.stop_note = RecoveryNote();
  old_side_ = std::make_unique<reconcile::OldSideReader>(backup_ / "old", run_.DataSetName);
  const HostTrace* trace = run_.m.dos.trace;
  // A small set's files are few and small: the flush at the end has little to wait for,
  // and a thread would cost more than it saves.
  if ((!trace || trace->Syncs()) && set_bytes_ >= kBytesAThread)
    writing_out_ = std::make_unique<WritingOut>();
  // The kernel's watches on the kept files pay where the converters open the same files
  // thousands of times. Each costs the program's end a wait while the kernel lets it go
  // (10 to 30 ms on this kind of machine, whatever their number), which a small set's run
  // would feel in full: its kept files are looked at by their paths instead.
  run_.m.dos.SetWatchKeptFiles(set_bytes_ >= kBytesAThread);
  // From here on a file the run changes is put back from the backup if the run does not
  // end: a leased file's writes may wait in its buffer until another program, a flush
  // or the end asks for them (the employee file, written back for every pay).
  run_.m.dos.SetHoldLeasedWrites(true);
  // A large set's new files are written by the file layer's thread a window at a time
  // while the converters fill the next; a small set's are too small to pay for it.
  run_.m.dos.SetWriteBehind(set_bytes_ >= kBytesAThread);
}

bool SafeRun::OnChange(const fs::path& p) {
  if (!backed_up_) return false;
  if (p.native() == last_plain_change_) return true;
  if (writing_out_) writing_out_->Add(p);
  const std::string n = p.filename().string();
  if (p.parent_path() != set_dir_) {
    last_plain_change_ = p.native();
    return true;
  }
  if (IsSharedFileName(n) && !IsSetFileName(n, run_.DataSetName)) {
    if (shared_changed_.insert(n).second) {
      // Journaled before the change, so that a restore knows the run touched it.
      if (AppendJournal(backup_, "change " + n + "\n", run_.m.dos.trace) != 0) {
        shared_changed_.erase(n);
        return false;
      }
    }
    shared_recorded_.erase(n);
    return true;
  }
  if (IsSetFileName(n, run_.DataSetName) && own_changed_.insert(n).second &&
      backed_names_.count(n)) {
    // A file the backup holds: journaled before its first change, so that a retry tells
    // what this run changed from what the user changed after it.
    if (AppendJournal(backup_, "change " + n + "\n", run_.m.dos.trace) != 0) {
      own_changed_.erase(n);
      return false;
    }
  }
  last_plain_change_ = p.native();
  return true;
}

int SafeRun::JournalOwn(bool clean) {
  // What each file the run changed holds now; after a clean run, what every other file
  // of the set holds too, since all of them are now the converted set. (The handles kept
  // open are closed before: the files are read as they stand.)
  std::vector<std::string> names(own_changed_.begin(), own_changed_.end());
  const std::size_t changed = names.size();
  if (clean) {
    for (const std::string& n : ListSetFiles(set_dir_, run_.DataSetName).own)
      if (!own_changed_.count(n)) names.push_back(n);
  }
  std::vector<std::string> lines(names.size());
  InParallel(
      names.size(),
      [&](std::size_t i) {
        const fs::path p = set_dir_ / names[i];
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(p, ec))) {
          lines[i] = "gone " + names[i] + "\n";
          return;
        }
        std::uint64_t size = 0;
        int err = 0;
        const std::string sha = host::Sha256OfFile(p, &size, &err);
        // A file that cannot be read is left as the run was at it.
        if (!sha.empty())
          lines[i] = (i < changed ? "wrote " : "kept ") + sha + " " + names[i] + "\n";
      },
      ThreadsFor(set_bytes_));
  std::string text;
  for (const std::string& l : lines) text += l;
  text += "complete\n";
  return AppendJournal(backup_, text, run_.m.dos.trace);
}

bool SafeRun::BackupHolds(const std::string& name) const {
  std::error_code ec;
  return fs::exists(backup_ / "old" / name, ec);
}

void SafeRun::JournalShared() {
  // What each shared file the run changed holds now, in one append and one flush.
  std::string lines;
  std::vector<std::string> recorded;
  for (const std::string& n : shared_changed_) {
    if (shared_recorded_.count(n)) continue;
    const fs::path p = set_dir_ / n;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(p, ec))) {
      lines += "gone " + n + "\n";
    } else {
      std::uint64_t size = 0;
      int err = 0;
      const std::string sha = host::Sha256OfFile(p, &size, &err);
      if (sha.empty()) continue;
      lines += "wrote " + sha + " " + n + "\n";
    }
    recorded.push_back(n);
  }
  if (recorded.empty()) return;
  if (AppendJournal(backup_, lines, run_.m.dos.trace) == 0)
    shared_recorded_.insert(recorded.begin(), recorded.end());
}

void SafeRun::AfterConverter() {
  // A shared file that is still open is written on; its content is recorded later.
  JournalShared();
  // What the converter wrote starts on its way to the disk.
  if (writing_out_) writing_out_->HandOverWhole();
}

void SafeRun::LedgersConverted() { ProveAhead(0, reconcile::ProvenAhead::kLedgers); }

void SafeRun::PayrollConverted() {
  ProveAhead(reconcile::ProvenAhead::kPayroll, reconcile::ProvenAhead::kPayroll + 1);
}

void SafeRun::ProveAhead(std::size_t first, std::size_t last) {
  Machine& m = run_.m;
  if (!backed_up_ || m.dos.trace || set_bytes_ < kBytesAThread) return;
  // The files as the report's two sides will name them: the backup's copies, and what
  // this run wrote. (Where the report's sides name other files after all, it proves
  // the groups again itself.)
  reconcile::ProofFiles files;
  files.old_dir = backup_ / "old";
  files.new_dir = set_dir_;
  auto note = [this](reconcile::Side side, const std::string& name,
                     std::map<std::string, std::string>& into) {
    if (const reconcile::Kind* kind = reconcile::FindKind(side, name, run_.DataSetName))
      into.emplace(reconcile::ProofKey(*kind, name), name);
  };
  for (const std::string& n : backed_names_) note(reconcile::Side::Old, n, files.old_files);
  for (const fs::path& p : written_.Files()) {
    std::error_code ec;
    if (p.parent_path() == set_dir_ && fs::is_regular_file(p, ec))
      note(reconcile::Side::New, p.filename().string(), files.new_files);
  }
  // The groups' new files are read by another thread from now on: no handle of this
  // run stays kept (or leased) on one of them.
  m.dos.CloseKeptFiles();
  if (!proven_ahead_) proven_ahead_ = std::make_unique<reconcile::ProvenAhead>();
  const host::OutsideSignalsBlocked blocked;
  try {
    // Each thread fills only its own groups of the one ProvenAhead.
    ahead_threads_.emplace_back([this, first, last, files = std::move(files)] {
      try {
        reconcile::ProveAhead(files, first, last, *proven_ahead_);
      } catch (const std::bad_alloc&) {
        // Short of memory: those groups are not marked made, and the report proves them.
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the report proves those groups at the end.
  }
}

void SafeRun::EndProofsAhead() {
  for (std::thread& t : ahead_threads_)
    if (t.joinable()) t.join();
  ahead_threads_.clear();
}

void SafeRun::StopWritingOut(bool finish) {
  if (writing_out_) writing_out_->Stop(finish);
  writing_out_.reset();
}

void SafeRun::BeforeDeletingOld(const std::vector<std::string>& going) {
  StopWritingOut(true);
  written_.Sync(run_.m.dos);
  if (!backed_up_) return;
  // One append and one flush for all of them, where each delete would make its own.
  std::string lines;
  std::vector<std::string> names;
  for (const std::string& dos_name : going) {
    const auto p = run_.m.dos.HostPath(dos_name);
    if (!p || p->parent_path() != set_dir_) continue;
    const std::string n = p->filename().string();
    std::error_code ec;
    if (!IsSetFileName(n, run_.DataSetName) || !backed_names_.count(n) || own_changed_.count(n) ||
        !fs::exists(fs::symlink_status(*p, ec)))
      continue;
    lines += "change " + n + "\n";
    names.push_back(n);
  }
  // Not journaled, each is journaled at its delete as before (or the delete refused).
  if (!lines.empty() && AppendJournal(backup_, lines, run_.m.dos.trace) == 0)
    own_changed_.insert(names.begin(), names.end());
}

std::string SafeRun::RecoveryNote() const {
  if (run_.Given.copy_of)
    return "this was a dry run in a copy: nothing in " + *run_.Given.copy_of + " was changed";
  const std::string& name = run_.DataSetName;
  const std::string program = CalledAs(run_.m);
  return "run " + program + " again to put " + name + " back from " + backup_.filename().string() +
         " and convert it afresh, or " + program + " --restore " + name +
         " to put its old files back";
}

std::string SafeRun::CureNote() const {
  if (run_.Given.copy_of) return {};
  const std::string& name = run_.DataSetName;
  std::string why, mend;
  // An old file without write rights: every run would fail on it again.
  std::vector<std::string> read_only;
  for (const std::string& n : backed_names_) {
    std::error_code ec;
    const auto perms = fs::status(backup_ / "old" / n, ec).permissions();
    constexpr auto kWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (!ec && IsSetFileName(n, name) && (perms & kWrite) == fs::perms::none)
      read_only.push_back(n);
  }
  if (!read_only.empty()) {
    const bool one = read_only.size() == 1;
    why = JoinNames(read_only) + (one ? " is" : " are") +
          " read-only, so the conversion cannot replace " + (one ? "it" : "them");
    std::string chmod;
    for (const std::string& n : read_only) chmod += " " + n;
    mend = "make " + std::string(one ? "it" : "them") + " writable (chmod u+w" + chmod + ")";
  } else if (run_.FirstReportedCode == doserr::kFileNotFound) {
    std::string missing = run_.FirstReportedFile;
    // The employee file of the payroll transactions is made from the old one.
    if (DosUpper(missing) == DosUpper(run_.SetFile(".PRA")) &&
        !backed_names_.count(run_.SetFile(".PRA")))
      missing = run_.SetFile(".EMP");
    if (missing.empty()) return {};
    why = "a file it needs, " + missing + ", is not in the set";
    mend = "add " + missing;
  } else {
    return {};
  }
  const std::string program = CalledAs(run_.m);
  return why + "; running " + program + " again cannot mend that. Put the old files back with " +
         program + " --restore " + name + ", " + mend + ", and run " + program + " again";
}

void SafeRun::Finish() {
  Machine& m = run_.m;
  StopWritingOut(false);
  // Clean only when every outcome the run was told is done, the end of the run did its
  // work and the run did not give up.
  const bool clean = run_.Outcomes.Clean() && !run_.AbortFlag;
  if (!clean) {
    // The start-up's marker belongs to the run that made it: it does not stay behind.
    const std::string marker = DosUpper(MarkerFileName(m));
    if (shared_changed_.count(marker) && !BackupHolds(marker))
      host::RemoveFile(set_dir_ / marker, m.dos.trace);
  }
  JournalShared();
  if (!clean) {
    EndProofsAhead();
    m.dos.CloseKeptFiles();
    JournalOwn(false);
    const std::string cure = CureNote();
    const std::string text = run_.DataSetName + " was not converted completely: " +
                             (cure.empty() ? RecoveryNote() : cure) + ".";
    m.screen.WriteLnWrapped(text);
    m.ErrorLine(text);
    m.exit_status = 1;
    return;
  }
  // The new files and the directory on disk before the state says done, so that after
  // a power cut "done" never stands over files that are not there. (What the flush
  // before the old files went has reached the disk is not flushed again.)
  int e = written_.Sync(m.dos);
  bool balanced = false;
  if (e == 0) {
    // What the converted files hold is journaled while the report reads them: both only
    // read. The state that says done is flushed beside them and renamed into place (its
    // folder flushed with the report's names) only after both are on the disk.
    m.dos.CloseKeptFiles();
    host::NewFile done(backup_ / "state", m.dos.trace);
    done.Write(StateText(SetState::kDone, TimeNow()));
    int journaled = 0;
    auto journal_and_done = [&] {
      journaled = JournalOwn(true);
      if (journaled == 0) journaled = done.Flush();
    };
    std::thread journal;
    if (!m.dos.trace) {
      const host::OutsideSignalsBlocked blocked;
      try {
        journal = std::thread(journal_and_done);
      } catch (const std::system_error&) {
        // No thread to be had: one after the other.
      }
    }
    if (!journal.joinable()) journal_and_done();
    balanced = Reconcile();
    if (journal.joinable()) journal.join();
    e = journaled;
    if (e == 0) e = done.Keep(false, true);
  }
  if (e != 0) {
    const std::string text = "The converted files of " + run_.DataSetName +
                             " could not be flushed to disk (" + std::strerror(e) +
                             "): " + RecoveryNote() + ".";
    m.screen.WriteLnWrapped(text);
    m.ErrorLine(text);
    m.exit_status = 1;
    return;
  }
  // Converted; a check that does not balance is still a run whose result is not
  // trusted, and says so.
  m.exit_status = balanced ? 0 : 1;
}

bool SafeRun::Reconcile() {
  Machine& m = run_.m;
  // The new files this run wrote and left: only these count on the new side.
  std::vector<std::string> written;
  for (const fs::path& p : written_.Files()) {
    std::error_code ec;
    if (p.parent_path() == set_dir_ && fs::is_regular_file(p, ec))
      written.push_back(p.filename().string());
  }
  // The new side first: the old side may still be being read meanwhile.
  reconcile::SideReport after = reconcile::ReadNewSideOfRun(set_dir_, run_.DataSetName, written);
  EndProofsAhead();
  const reconcile::ReconcileResult result =
      reconcile::Assemble(old_side_->Take(), std::move(after), proven_ahead_.get());
  // The backup folder is flushed once, with the state written after the report.
  const int e = reconcile::WriteReport(
      result, backup_,
      {.trace = m.dos.trace, .flush = true, .at_once = set_bytes_ >= kBytesAThread});
  const fs::path report = backup_ / reconcile::kReportText;
  const fs::path shown = report.lexically_relative(set_dir_);
  if (e != 0) {
    m.ErrorLine("The reconciliation report cannot be written: " + std::string(std::strerror(e)) +
                ".");
    return false;
  }
  m.closing_lines.push_back(reconcile::SummaryLine(result, shown));
  if (!result.Balanced()) m.ErrorLine(reconcile::SummaryLine(result, shown));
  return result.Balanced();
}

int RestoreSet(const fs::path& dir, const std::string& name, std::FILE* out, std::FILE* err,
               HostTrace* trace, bool force, std::string_view program) {
  const std::string prog(program);
  std::string why;
  if (!ValidSetName(name, &why)) {
    std::fprintf(err, "%s: \"%s\" cannot be a data set's name: %s.\n", prog.c_str(), name.c_str(),
                 why.c_str());
    return 2;
  }
  DirectoryLock lock(dir);
  if (!lock.Held()) {
    std::fprintf(
        err, "%s: Another conversion is running in this directory; try again when it has ended.\n",
        prog.c_str());
    return 2;
  }
  const fs::path backup = BackupFolder(dir, name);
  const std::string folder = backup.filename().string();
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(backup, ec))) {
    std::fprintf(err, "%s: There is no backup of %s in this directory (%s). Nothing was changed.\n",
                 prog.c_str(), name.c_str(), folder.c_str());
    return 2;
  }
  if (std::string bad = CheckBackupFolder(backup); !bad.empty()) {
    std::fprintf(err,
                 "%s: The backup of %s cannot be used: %s (a backup belongs to its own "
                 "directory). Nothing was changed.\n",
                 prog.c_str(), name.c_str(), bad.c_str());
    return 2;
  }
  auto remove_backup = [&](const char* done_text) {
    if (int e = RemoveBackupFolder(backup, trace)) {
      std::fprintf(err,
                   "%s: %s, but its backup folder %s cannot be removed (%s); remove it by hand.\n",
                   prog.c_str(), done_text, folder.c_str(), std::strerror(e));
      return 1;
    }
    host::SyncDir(dir, trace);
    return 0;
  };
  const StateRecord st = ReadState(backup);
  if (st.state == SetState::kRestored || st.state == SetState::kNone) {
    // A restore that could not remove the folder left it: the set is back already.
    const std::string text = "The old files of " + name + " were put back before";
    if (int e = remove_backup(text.c_str())) return e;
    std::fprintf(out, "%s; its leftover backup folder %s is removed.\n", text.c_str(),
                 folder.c_str());
    return 0;
  }
  FinishBackingUpAgain(backup, trace);
  Manifest manifest;
  const std::string bad = CheckBackup(backup, &manifest);
  if (!bad.empty()) {
    std::fprintf(err, "%s: The backup of %s in %s is damaged (%s). Nothing was changed.\n",
                 prog.c_str(), name.c_str(), folder.c_str(), bad.c_str());
    return 2;
  }
  SetAssessment plan = AssessSet(dir, manifest, ReadJournal(backup), st.state == SetState::kDone);
  if (!plan.users_work.empty()) {
    const std::string names = JoinNames(plan.users_work);
    const bool one = plan.users_work.size() == 1;
    if (!force) {
      std::fprintf(err,
                   "%s: %s %s changed since the conversion of %s wrote %s, and may hold your "
                   "work. Nothing was changed. To put the old files back and keep %s aside, run "
                   "%s --restore %s --force.\n",
                   prog.c_str(), names.c_str(), one ? "has" : "have", name.c_str(),
                   one ? "it" : "them", one ? "that file" : "those files", prog.c_str(),
                   name.c_str());
      return 2;
    }
    fs::path aside;
    if (std::string e = SetAside(dir, name, plan.users_work, trace, &aside); !e.empty()) {
      std::fprintf(err,
                   "%s: The changed files of %s could not be set aside (%s); the backup is kept "
                   "in %s.\n",
                   prog.c_str(), name.c_str(), e.c_str(), folder.c_str());
      return 1;
    }
    std::fprintf(out, "Set aside in %s: %s\n", aside.filename().c_str(), names.c_str());
    // What the backup holds of them is put back in their place.
    for (const std::string& n : plan.users_work)
      if (manifest.Find(n)) plan.undo.push_back(n);
  }
  const RestoreResult r = RestoreFromBackup(dir, backup, manifest, plan, trace);
  if (!r.error.empty()) {
    std::fprintf(
        err, "%s: The old files of %s could not all be put back (%s); the backup is kept in %s.\n",
        prog.c_str(), name.c_str(), r.error.c_str(), folder.c_str());
    return 1;
  }
  for (const std::string& n : plan.newer_old)
    std::fprintf(out, "Kept as it is: %s (changed since the backup, not by the conversion)\n",
                 n.c_str());
  for (const std::string& k : plan.shared_kept) std::fprintf(out, "Kept as it is: %s\n", k.c_str());
  // The old set is back, every file checked against the manifest and on disk: the
  // backup has done its work. Marked so first, so that a removal cut short is read right.
  const std::string back = "The old files of " + name + " are back";
  if (int e = WriteState(backup, SetState::kRestored, TimeNow(), trace)) {
    std::fprintf(err,
                 "%s: %s, but its backup folder %s cannot be marked so (%s); the backup is kept.\n",
                 prog.c_str(), back.c_str(), folder.c_str(), std::strerror(e));
    return 1;
  }
  if (int e = remove_backup(back.c_str())) return e;
  std::fprintf(out, "%s (%zu files); what the conversion made is removed.\n", back.c_str(),
               manifest.files.size());
  return 0;
}

}  // namespace orv
