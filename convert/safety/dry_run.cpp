#include "convert/safety/dry_run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "convert/safety/backup.h"
#include "convert/safety/safe_run.h"
#include "convert/safety/set_files.h"
#include "platform/dos/host_files.h"
#include "platform/host/files.h"
#include "platform/host/process.h"
#include "platform/stop_signal.h"

namespace orv {

namespace fs = std::filesystem;

fs::path MakeTemporaryFolder(std::string_view prefix, int* error) {
  return host::MakeUniqueFolder(host::TemporaryFolder() / std::string(prefix), error);
}

namespace {

// Copies the set's files and its backup folder from `dir` into `copy`, under the
// directory's lock so that no conversion changes them meanwhile. 0, or the status
// of the dry run when they could not all be copied (the reason is said on `err`).
int CopySet(const fs::path& dir, const std::string& name, const fs::path& copy, std::FILE* err,
            const std::string& prog) {
  DirectoryLock lock(dir);
  if (!lock.Held()) {
    std::fprintf(err, "%s: Another conversion is running in %s; try again when it has ended.\n",
                 prog.c_str(), dir.c_str());
    return 2;
  }
  const SetListing files = ListSetFiles(dir, name);
  if (const std::string special = SpecialFileOf(dir, files); !special.empty()) {
    std::fprintf(err, "%s: %s, not a file of the data set. Nothing was changed.\n", prog.c_str(),
                 special.c_str());
    return 2;
  }
  for (const std::vector<std::string>* names : {&files.own, &files.shared})
    for (const std::string& n : *names) {
      if (StopSignal() != 0) return 128 + StopSignal();
      std::error_code ec;
      if (!fs::is_regular_file(dir / n, ec)) continue;  // the run in the copy refuses what it must
      if (int e = host::CopyFile(dir / n, copy / n, nullptr)) {
        std::fprintf(err, "%s: %s cannot be copied for the dry run: %s.\n", prog.c_str(), n.c_str(),
                     std::strerror(e));
        return 2;
      }
    }
  std::error_code ec;
  const fs::path backup = BackupFolder(dir, name);
  if (host::IsLink(backup)) {
    // As it is, a link: the run in the copy refuses it as the run here would.
    fs::copy_symlink(backup, copy / backup.filename(), ec);
  } else if (fs::is_directory(backup, ec)) {
    fs::copy(backup, copy / backup.filename(), fs::copy_options::recursive, ec);
  } else {
    ec.clear();
  }
  if (ec) {
    std::fprintf(err, "%s: The backup folder cannot be copied for the dry run: %s.\n", prog.c_str(),
                 ec.message().c_str());
    return 2;
  }
  return StopSignal() != 0 ? 128 + StopSignal() : 0;
}

}  // namespace

int DryRun(const fs::path& dir, const std::string& name, const std::function<int()>& convert,
           std::FILE* out, std::FILE* err, const fs::path& keep_in, std::string_view program) {
  const std::string prog(program);
  // A stop asked for while the set is copied ends the dry run here, with its copy
  // removed, rather than the program on the spot with the copy left behind.
  InstallStopSignals();
  std::error_code abs_ec;
  fs::path copy = keep_in.empty() ? keep_in : fs::absolute(keep_in, abs_ec);
  if (copy.empty()) {
    int e = 0;
    copy = MakeTemporaryFolder("orv-dry-run-", &e);
    if (copy.empty()) {
      std::fprintf(err, "%s: No temporary folder for the dry run can be made: %s.\n", prog.c_str(),
                   std::strerror(e));
      return 2;
    }
  } else if (const int e = host::MakeFolder(copy, 0700); e != 0) {
    std::fprintf(err, "%s: The dry run cannot make its folder %s: %s.\n", prog.c_str(),
                 copy.c_str(), std::strerror(e));
    return 2;
  }
  struct Remove {
    fs::path p;
    ~Remove() {
      if (!p.empty()) host::RemoveTree(p, nullptr);
    }
  } remove{keep_in.empty() ? copy : fs::path()};

  if (const int status = CopySet(dir, name, copy, err, prog); status != 0) {
    if (status > 128)
      std::fprintf(err, "%s: The dry run of %s was stopped by signal %d; nothing was changed.\n",
                   prog.c_str(), name.c_str(), status - 128);
    return status;
  }

  std::error_code ec;
  const fs::path back = fs::current_path(ec);
  if (const int e = host::ChangeDirectory(copy); e != 0) {
    std::fprintf(err, "%s: The dry run cannot work in %s: %s.\n", prog.c_str(), copy.c_str(),
                 std::strerror(e));
    return 2;
  }
  const int status = convert();
  if (host::ChangeDirectory(back) != 0) {
    // The folder the program started in is gone: nothing of the set depends on it.
  }
  if (!keep_in.empty()) return status;
  // The copy's own backup only: one that is a link was refused, and is not read through.
  const fs::path copied_backup = BackupFolder(copy, name);
  const bool own = CheckBackupFolder(copied_backup).empty();
  std::string report;
  if (own && host::ReadSmallFile(copied_backup / "report.txt", &report))
    std::fputs(report.c_str(), out);
  const bool converted = own && ReadState(copied_backup).state == SetState::kDone;
  std::fprintf(out, "Dry run: %s in %s %s in a copy; nothing in that directory was changed.\n",
               name.c_str(), dir.c_str(), converted ? "was converted" : "could not be converted");
  return status;
}

}  // namespace orv
