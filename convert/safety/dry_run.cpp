#include "convert/safety/dry_run.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "convert/safety/backup.h"
#include "convert/safety/safe_run.h"
#include "convert/safety/set_files.h"
#include "platform/dos/host_files.h"

namespace orv {

namespace fs = std::filesystem;

int DryRun(const fs::path& dir, const std::string& name, const std::function<int()>& convert,
           std::FILE* out, std::FILE* err) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/orv-dry-run-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(err, "No temporary folder for the dry run can be made: %s.\n",
                 std::strerror(errno));
    return 2;
  }
  const fs::path copy = pattern;
  struct Remove {
    fs::path p;
    ~Remove() { host::RemoveTree(p, nullptr); }
  } remove{copy};

  {
    // While the files are copied, no conversion may change them.
    DirectoryLock lock(dir);
    if (!lock.Held()) {
      std::fprintf(err, "Another conversion is running in %s; try again when it has ended.\n",
                   dir.c_str());
      return 2;
    }
    const SetListing files = ListSetFiles(dir, name);
    for (const std::vector<std::string>* names : {&files.own, &files.shared})
      for (const std::string& n : *names) {
        std::error_code ec;
        if (!fs::is_regular_file(dir / n, ec))
          continue;  // the run in the copy refuses what it must
        if (int e = host::CopyFile(dir / n, copy / n, nullptr)) {
          std::fprintf(err, "%s cannot be copied for the dry run: %s.\n", n.c_str(),
                       std::strerror(e));
          return 2;
        }
      }
    std::error_code ec;
    const fs::path backup = BackupFolder(dir, name);
    if (fs::is_directory(backup, ec)) {
      fs::copy(backup, copy / backup.filename(), fs::copy_options::recursive, ec);
    } else {
      ec.clear();
    }
    if (ec) {
      std::fprintf(err, "The backup folder cannot be copied for the dry run: %s.\n",
                   ec.message().c_str());
      return 2;
    }
  }

  std::error_code ec;
  const fs::path back = fs::current_path(ec);
  if (::chdir(copy.c_str()) != 0) {
    std::fprintf(err, "The dry run cannot work in %s: %s.\n", copy.c_str(), std::strerror(errno));
    return 2;
  }
  const int status = convert();
  std::string report;
  if (host::ReadSmallFile(BackupFolder(copy, name) / "report.txt", &report))
    std::fputs(report.c_str(), out);
  if (::chdir(back.c_str()) != 0) {
    // The folder the program started in is gone: nothing of the set depends on it.
  }
  std::fprintf(
      out, "Dry run: %s in %s was converted in a copy; nothing in that directory was changed.\n",
      name.c_str(), dir.c_str());
  return status;
}

}  // namespace orv
