#include "install/config_sys.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "install/console.h"
#include "install/field_editor.h"
#include "install/files.h"
#include "install/replace_file.h"
#include "install/report_error.h"
#include "platform/dos/errors.h"
#include "platform/dos/host_files.h"
#include "platform/dos/text_file.h"

namespace orv::install {

namespace {

constexpr int kWaitMs = 2000;

std::string ConfigFile(const InstallRun& run, const char* name) {
  return std::string(1, run.ConfigDrive) + ":\\" + name;
}

// Closes a file after a failure that has been reported; what the close says is let go.
template <typename File>
void CloseAfterFailure(Dos& dos, File& f) {
  dos.DropResult();
  if (f.IsOpen()) f.Close();
  dos.DropResult();
}

// The lines of a text file, each read whole; false (reported) on a read error.
bool ReadLines(InstallRun& run, TextFile& f, std::vector<std::string>* lines) {
  while (!f.Eof()) {
    CheckInstallIo(run, f.Name());
    lines->push_back(f.ReadLn());
    CheckInstallIo(run, f.Name());
    if (run.Aborted) return false;
  }
  // A read that failed in the end-of-file test is reported like one in the line read.
  CheckInstallIo(run, f.Name());
  return !run.Aborted;
}

// The whole file as bytes; false (reported) when it cannot be read.
bool ReadBytes(InstallRun& run, const std::string& name, std::string* bytes) {
  Dos& dos = run.m.dos;
  RecordFile f(dos);
  f.Assign(name);
  f.ResetForReading(1);
  const std::int32_t size = f.FileSize();
  bytes->reserve(static_cast<std::size_t>(size > 0 ? size : 0));
  for (std::int32_t i = 0; i < size && dos.PendingResult() == 0; ++i) {
    char c = 0;
    f.Read(&c);
    bytes->push_back(c);
  }
  f.Close();
  CheckInstallIo(run, name);
  if (run.Aborted) CloseAfterFailure(dos, f);
  return !run.Aborted;
}

// The temporary file, removed when the program ends before it has been renamed over
// the file it stands for: a stop signal ends the program from inside the next file
// operation, so it is removed by the host, not through DOS (whose next operation
// would end the program again at once).
class TemporaryGuard {
 public:
  TemporaryGuard(const Dos& dos, const std::string& temporary) : path_(dos.HostPath(temporary)) {}
  ~TemporaryGuard() {
    if (path_ && !renamed_) host::RemoveFile(*path_, nullptr);
  }
  TemporaryGuard(const TemporaryGuard&) = delete;
  TemporaryGuard& operator=(const TemporaryGuard&) = delete;
  void Renamed() { renamed_ = true; }

 private:
  std::optional<std::filesystem::path> path_;
  bool renamed_ = false;
};

// Makes `name` hold exactly `bytes`, through its temporary file; false (reported) on
// a failure, which leaves `name` as it was.
bool ReplaceWhole(InstallRun& run, const std::string& name, const std::string& bytes) {
  Dos& dos = run.m.dos;
  const std::string temporary = TemporaryBeside(name);
  RemoveTemporary(dos, temporary);
  RecordFile f(dos);
  f.Assign(temporary);
  f.Rewrite(1);
  TemporaryGuard guard(dos, temporary);
  for (std::size_t i = 0; i < bytes.size() && dos.PendingResult() == 0; ++i) f.Write(&bytes[i]);
  f.Close();
  ReplaceWithTemporary(dos, temporary, name);
  const bool renamed = dos.PendingResult() == 0;
  if (renamed) guard.Renamed();
  CheckInstallIo(run, name);
  if (!run.Aborted) return true;
  CloseAfterFailure(dos, f);
  if (!renamed) RemoveTemporary(dos, temporary);
  return false;
}

// The file that the name CONFIG.SYS stands for: the name itself, or, when it is a
// link, the file the link leads to, so that the update goes to the file DOS reads and
// the link stays a link. A link that leads nowhere, to something that is no file or to
// a file on no drive is refused, naming it; nothing is written then. Empty when refused
// (reported).
std::string FileToReplace(InstallRun& run, const std::string& sys_name) {
  namespace fs = std::filesystem;
  Dos& dos = run.m.dos;
  const std::optional<fs::path> host = dos.HostPath(sys_name);
  std::error_code ec;
  if (!host || !fs::is_symlink(*host, ec)) return sys_name;
  const fs::path target = fs::read_symlink(*host, ec);
  const std::string link = sys_name + " is a link to " + target.string();
  const fs::path real = fs::canonical(*host, ec);
  if (ec) {
    ReportError(run, doserr::kFileNotFound, link + ", which is missing: it is left as it is");
    return {};
  }
  if (!fs::is_regular_file(real, ec)) {
    ReportError(run, doserr::kAccessDenied, link + ", which is no file: it is left as it is");
    return {};
  }
  std::optional<std::string> name = DosNameOf(dos, real);
  if (!name) {
    ReportError(run, doserr::kAccessDenied,
                link + ", which lies on no drive of the installation: it is left as it is");
    return {};
  }
  return *name;
}

// The new CONFIG.SYS from the plan, in place of the old one in one step.
void WriteConfigSys(InstallRun& run, const std::string& name, const ConfigSysPlan& plan) {
  std::string text;
  for (const std::string& line : plan.lines) text += line + "\r\n";
  ReplaceWhole(run, name, text);
}

}  // namespace

char ConfigDriveOf(const InstallRun& run) {
  return run.TargetIsHardDisk && run.TargetDrive > 'C' ? 'C' : run.TargetDrive;
}

void ConfigSysStep(InstallRun& run) {
  Screen& s = run.m.screen;
  run.ConfigDrive = ConfigDriveOf(run);
  if (ConfigSysIsSufficient(run)) return;
  s.WriteLn(" CONFIG.SYS file needs updating for FILES=20 & BUFFERS=20.");
  s.WriteLn(" Existing CONFIG.SYS will be saved as file \"CONFIG.BAK\"");
  s.Write(" OK to update file (Y,N):");
  do {
    run.FieldText.assign(1, 'Y');
    EditField(run, 26, 3, 1);
  } while (!run.GoBack && !run.Aborted && !(run.FieldText.rfind('N', 0) == 0) &&
           !(run.FieldText.rfind('Y', 0) == 0));
  s.WriteLn();
  if (run.Aborted) return;
  if (run.FieldText.rfind('Y', 0) != 0) return;
  UpdateConfigSys(run);
}

bool ConfigSysIsSufficient(InstallRun& run) {
  Dos& dos = run.m.dos;
  run.FilesOk = false;
  run.BuffersOk = false;
  TextFile f(dos);
  f.Assign(ConfigFile(run, "CONFIG.SYS"));
  f.Reset();
  if (dos.IoResult() != 0) return false;
  std::vector<std::string> lines;
  if (!ReadLines(run, f, &lines)) return false;
  f.Close();
  const ConfigSysPlan plan = PlanConfigSys(lines);
  run.FilesOk = plan.files_ok;
  run.BuffersOk = plan.buffers_ok;
  return !plan.changed;
}

void UpdateConfigSys(InstallRun& run) {
  Machine& m = run.m;
  Dos& dos = m.dos;
  Screen& s = m.screen;
  const std::string sys_name = ConfigFile(run, "CONFIG.SYS");
  const std::string bak_name = ConfigFile(run, "CONFIG.BAK");

  s.WriteLn(std::string("CREATING CONFIG.SYS FILE ON DISK ") + run.ConfigDrive + ":");
  m.Delay(kWaitMs);
  PollEscape(run);
  if (run.Aborted) return;
  run.FilesOk = false;
  run.BuffersOk = false;
  const std::string replaced = FileToReplace(run, sys_name);
  if (replaced.empty()) return;

  TextFile sys(dos);
  sys.Assign(sys_name);
  sys.Reset();
  if (std::uint16_t open_error = dos.IoResult(); open_error != 0) {
    // A CONFIG.SYS that is there but cannot be read is reported, not replaced.
    if (dos.GetAttr(sys_name)) {
      dos.SetPending(open_error);
      CheckInstallIo(run, sys_name);
      return;
    }
    const ConfigSysPlan plan = PlanConfigSys({});
    run.FilesOk = plan.files_ok;
    run.BuffersOk = plan.buffers_ok;
    WriteConfigSys(run, replaced, plan);
    return;
  }

  s.WriteLn("Existing CONFIG.SYS file saved as CONFIG.BAK");
  m.Delay(kWaitMs);
  sys.Close();
  CheckInstallIo(run, sys_name);
  PollEscape(run);
  if (run.Aborted) return;

  // CONFIG.BAK becomes the old file byte for byte, on the disk, before CONFIG.SYS is
  // touched; CONFIG.SYS itself stays as it is until the new one replaces it.
  std::string old_bytes;
  if (!ReadBytes(run, sys_name, &old_bytes)) return;
  if (!ReplaceWhole(run, bak_name, old_bytes)) return;

  TextFile bak(dos);
  bak.Assign(bak_name);
  bak.Reset();
  CheckInstallIo(run, bak_name);
  if (run.Aborted) return CloseAfterFailure(dos, bak);
  std::vector<std::string> lines;
  if (!bak.Eof()) {
    s.WriteLn("New CONFIG.SYS created by MODIFYING old CONFIG.SYS.");
    m.Delay(kWaitMs);
    PollEscape(run);
    if (run.Aborted) return CloseAfterFailure(dos, bak);
    if (!ReadLines(run, bak, &lines)) return CloseAfterFailure(dos, bak);
  }
  bak.Close();
  CheckInstallIo(run, bak_name);
  if (run.Aborted) return;

  const ConfigSysPlan plan = PlanConfigSys(lines);
  run.FilesOk = plan.files_ok;
  run.BuffersOk = plan.buffers_ok;
  WriteConfigSys(run, replaced, plan);
}

}  // namespace orv::install
