/*
 * Tests files and directories by trying the operation on the DOS layer and then taking the pending
 * I/O result, so a test leaves no result behind to block the next operation. CheckInstallIo does
 * the same for operations started elsewhere and passes a failure to ReportError. DosNameOf works
 * without pending results and turns a host path back into a drive letter and DOS path.
 */
#include "install/files.h"

#include <cctype>

#include "install/report_error.h"
#include "platform/dos/dos.h"

namespace orv::install {

namespace {
constexpr std::size_t kFileNameMax = 34;
constexpr std::size_t kPathMax = 79;
constexpr std::uint16_t kUntypedRecord = 128;
constexpr std::uint16_t kCriticalBase = 150;

// Takes the pending result and forgets a critical error recorded beside it.
std::uint16_t TakeResult(Dos& dos) {
  std::uint16_t r = dos.IoResult();
  dos.TakeCritical(nullptr);
  return r;
}
}  // namespace

bool FileExists(InstallRun& run, std::string_view name) {
  Dos& dos = run.m.dos;
  RecordFile f(dos);
  f.Assign(name.substr(0, kFileNameMax));
  f.Reset(kUntypedRecord);
  // The open result has to be taken before Close, because a file operation does nothing while a
  // result is pending.
  if (TakeResult(dos) != 0) return false;
  f.Close();
  return TakeResult(dos) == 0;
}

bool DirectoryExists(InstallRun& run, std::string_view path) {
  Dos& dos = run.m.dos;
  path = path.substr(0, kPathMax);
  if (path.size() >= 2 && path[1] == ':') dos.SetCurrentDrive(path[0]);
  dos.ChDir(path);
  return TakeResult(dos) == 0;
}

void CheckInstallIo(InstallRun& run, std::string_view file) {
  Dos& dos = run.m.dos;
  std::uint16_t code = dos.IoResult();
  int critical = 0;
  // Taken even when code is 0, so that an old critical error is not blamed for a later failure.
  // Critical error 2, for example, is reported as 152.
  bool had_critical = dos.TakeCritical(&critical);
  if (code == 0) return;
  if (had_critical) code = static_cast<std::uint16_t>(kCriticalBase + critical);
  ReportError(run, code, file);
}

std::optional<std::string> DosNameOf(const Dos& dos, const std::filesystem::path& host) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(host, ec);
  if (ec) return std::nullopt;
  for (char d = 'A'; d <= 'Z'; ++d) {
    if (!dos.DriveExists(d)) continue;
    std::optional<fs::path> root = dos.HostPath(std::string(1, d) + ":\\");
    if (!root) continue;
    // With C: mapped to /c, /c/ORV/X.TXT gives ORV/X.TXT; a leading ".." means the path lies
    // outside this drive. If mapped roots are nested, the first matching letter wins.
    fs::path rel = p.lexically_relative(fs::weakly_canonical(*root, ec));
    if (ec || rel.empty() || *rel.begin() == "..") continue;
    std::string r = rel == "." ? std::string() : rel.generic_string();
    for (char& c : r)
      if (c == '/') c = '\\';
    return std::string(1, d) + ":\\" + r;
  }
  return std::nullopt;
}

}  // namespace orv::install
