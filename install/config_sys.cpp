#include "install/config_sys.h"

#include <string>

#include "common/numtext.h"
#include "common/uppercase.h"
#include "install/console.h"
#include "install/field_editor.h"
#include "install/files.h"
#include "platform/dos/text_file.h"

namespace orv::install {

namespace {

constexpr int kWaitMs = 2000;
constexpr int kSufficient = 20;

std::string ConfigFile(const InstallRun& run, const char* name) {
  return std::string(1, run.ConfigDrive) + ":\\" + name;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// After an update that stopped once the old CONFIG.SYS had been moved to CONFIG.BAK:
// the unfinished new file goes and the old one comes back, so that the computer
// does not start with a cut-down CONFIG.SYS and a later run does not overwrite the
// only copy of the old one. The error that stopped the update has been reported.
void PutOldFileBack(InstallRun& run, TextFile& bak, TextFile& sys) {
  Dos& dos = run.m.dos;
  const std::string sys_name = ConfigFile(run, "CONFIG.SYS");
  dos.IoResult();
  if (bak.IsOpen()) bak.Close();
  dos.IoResult();
  if (sys.IsOpen()) sys.Close();
  dos.IoResult();
  if (dos.GetAttr(sys_name)) dos.Erase(sys_name);
  dos.IoResult();
  dos.Rename(ConfigFile(run, "CONFIG.BAK"), sys_name);
  dos.IoResult();
  dos.TakeCritical(nullptr);
}

}  // namespace

Setting RecogniseSetting(std::string_view line) {
  Setting s;
  if (line.size() <= 5) return s;
  std::size_t eq = line.find('=');
  std::string_view head = line.substr(0, eq);
  std::size_t b = 0;
  while (b < head.size() && IsBlank(head[b])) ++b;
  std::size_t e = b;
  while (e < head.size() && !IsBlank(head[e])) ++e;
  const std::string word = UpperCaseText(head.substr(b, e - b));
  if (word.rfind("FILE", 0) == 0) {
    s.kind = SettingKind::kFiles;
  } else if (word.rfind("BUFFE", 0) == 0) {
    s.kind = SettingKind::kBuffers;
  } else {
    return s;
  }
  if (eq != std::string_view::npos && eq + 1 < line.size()) {
    bool fits = true;
    int value = TextToWhole(line.substr(eq + 1), &fits);
    s.sufficient = fits && value >= kSufficient;
  }
  return s;
}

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
  while (!f.Eof()) {
    CheckInstallIo(run);
    const std::string line = f.ReadLn();
    CheckInstallIo(run);
    if (run.Aborted) return false;
    Setting st = RecogniseSetting(line);
    if (st.sufficient && st.kind == SettingKind::kFiles) run.FilesOk = true;
    if (st.sufficient && st.kind == SettingKind::kBuffers) run.BuffersOk = true;
  }
  // A read that failed in the end-of-file test is reported like one in the line read.
  CheckInstallIo(run);
  if (run.Aborted) return false;
  f.Close();
  return run.FilesOk && run.BuffersOk;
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

  TextFile sys(dos), bak(dos);
  bool moved_aside = false;  // the old CONFIG.SYS is now CONFIG.BAK
  sys.Assign(sys_name);
  sys.Reset();
  if (std::uint16_t open_error = dos.IoResult(); open_error != 0) {
    // A CONFIG.SYS that is there but cannot be read is reported, not replaced.
    if (dos.GetAttr(sys_name)) {
      dos.SetPending(open_error);
      CheckInstallIo(run);
      return;
    }
    sys.Rewrite();
    CheckInstallIo(run);
    if (run.Aborted) return;
  } else {
    s.WriteLn("Existing CONFIG.SYS file saved as CONFIG.BAK");
    m.Delay(kWaitMs);
    sys.Close();
    CheckInstallIo(run);
    PollEscape(run);
    if (run.Aborted) return;

    dos.Erase(bak_name);
    dos.IoResult();
    dos.TakeCritical(nullptr);
    dos.Rename(sys_name, bak_name);
    CheckInstallIo(run);
    if (run.Aborted) return;
    moved_aside = true;
    bak.Assign(bak_name);
    bak.Reset();
    sys.Rewrite();
    CheckInstallIo(run);
    if (run.Aborted) return PutOldFileBack(run, bak, sys);

    if (!bak.Eof()) {
      s.WriteLn("New CONFIG.SYS created by MODIFYING old CONFIG.SYS.");
      m.Delay(kWaitMs);
      PollEscape(run);
      if (run.Aborted) return PutOldFileBack(run, bak, sys);
      while (!bak.Eof()) {
        const std::string line = bak.ReadLn();
        CheckInstallIo(run);
        if (run.Aborted) return PutOldFileBack(run, bak, sys);
        run.DropLine = false;
        Setting st = RecogniseSetting(line);
        if (st.kind == SettingKind::kFiles) {
          run.DropLine = !st.sufficient;
          if (st.sufficient) run.FilesOk = true;
        } else if (st.kind == SettingKind::kBuffers) {
          run.DropLine = !st.sufficient;
          if (st.sufficient) run.BuffersOk = true;
        }
        if (!run.DropLine) {
          sys.WriteLn(line);
          CheckInstallIo(run);
          if (run.Aborted) return PutOldFileBack(run, bak, sys);
        }
      }
    }
    bak.Close();
    CheckInstallIo(run);
    if (run.Aborted) return PutOldFileBack(run, bak, sys);
  }

  if (!run.FilesOk) sys.WriteLn("FILES=20");
  if (!run.BuffersOk) sys.WriteLn("BUFFERS=20");
  sys.Close();
  CheckInstallIo(run);
  if (run.Aborted && moved_aside) PutOldFileBack(run, bak, sys);
}

}  // namespace orv::install
