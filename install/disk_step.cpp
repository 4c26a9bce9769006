/*
 * Carries out one disk of the installation: it waits until the right disk is in the source drive,
 * finds the archive that belongs to it and has it unpacked into the target. RunDiskStep calls
 * DiskRequest and then DeArchive, which looks the archive up through FindArchive, compares its
 * needs with the free space and hands it to StartArchive. They share the InstallRun, whose Aborted
 * flag stops the step between stages. Too little space ends the whole program by an exception,
 * while a failed unpacking is reported and the step returns normally.
 */
#include "install/disk_step.h"

#include <cctype>
#include <filesystem>

#include "install/archive_start.h"
#include "install/console.h"
#include "install/files.h"
#include "install/report_error.h"
#include "platform/dos/dos.h"
#include "platform/program.h"

namespace orv::install {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFileNameMax = 34;
constexpr int kPromptWidth = 71;
constexpr int kArchiveWaitMs = 500;
constexpr char kIncorrectDisk[] = "Incorrect Disk, files not found.  INSERT CORRECT DISK.";
constexpr char kNoSpace[] = "***** INSUFFICIENT DISK SPACE, INSTALL ABORTED! *****";
constexpr char kNoSpaceText[] = "INSUFFICIENT DISK SPACE, INSTALL ABORTED!";

// The cut to 34 characters counts the drive letter and colon, so at most 32 characters of the file
// name remain.
std::string SourceName(const InstallRun& run, std::string_view file) {
  return (std::string(1, run.SourceDrive) + ":" + std::string(file)).substr(0, kFileNameMax);
}

// A plain file (not a directory) by that DOS name.
bool IsFile(Dos& dos, const std::string& name) {
  std::uint8_t attr = 0;
  return dos.GetAttr(name, &attr) && (attr & 0x10) == 0;
}

// A colon separates too, so "B:DISK1.EXE" gives "DISK1.EXE"; a name without separators comes back
// whole.
std::string JustFileName(std::string_view name) {
  auto p = name.find_last_of("\\:/");
  return std::string(p == std::string_view::npos ? name : name.substr(p + 1));
}

std::string InDirectory(const std::string& dir, const std::string& file) {
  if (dir.empty()) return file;
  char last = dir.back();
  // No backslash goes after a bare drive: "C:" with a file means the drive's current directory,
  // "C:\" its root.
  return last == '\\' || last == ':' || last == '/' ? dir + file : dir + "\\" + file;
}

}  // namespace

void DiskRequest(InstallRun& run, std::string_view check_file, std::string_view prompt) {
  Machine& m = run.m;
  Screen& s = m.screen;
  const std::string name = SourceName(run, check_file);
  do {
    if (!FileExists(run, name)) {
      s.GotoXY(1, 2);
      s.Write(Centre(std::string(prompt) + run.SourceDrive + ":", kPromptWidth));
      s.WriteLn();
      // Keys typed ahead are thrown away (piped input is kept: it is the script).
      m.DiscardKeys();
      WaitAnyKey(run);
    }
    // Tested afresh, since the disk may have been changed during the wait for a key.
    if (!FileExists(run, name)) {
      ShortBeep(run);
      s.GotoXY(10, 4);
      s.ClrEol();
      s.Write(kIncorrectDisk);
    }
  } while (!FileExists(run, name) && !run.Aborted);
}

bool RunDiskStep(InstallRun& run, const InstallStep& step) {
  Screen& s = run.m.screen;
  s.ClrScr();
  DiskRequest(run, step.check_file, step.disk_prompt);
  s.ClrScr();
  if (run.Aborted) return false;
  s.WriteLn(step.message);
  DeArchive(run, step.archive);
  return true;
}

// The name as given wins, then the program's own directory, then the PATH directories from left to
// right; the last two look for the bare file name, without the source drive.
std::optional<std::string> FindArchive(InstallRun& run, std::string_view name) {
  Machine& m = run.m;
  Dos& dos = m.dos;
  const std::string given(name);
  if (IsFile(dos, given)) return given;
  const std::string file = JustFileName(name);
  if (!m.program_dir.empty()) {
    if (auto dir = DosNameOf(dos, m.program_dir)) {
      std::string candidate = InDirectory(*dir, file);
      if (IsFile(dos, candidate)) return candidate;
    }
  }
  const std::string path = m.Env("PATH");
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find(';', start);
    // The last entry has no semicolon after it; taking the end of the string puts start past it,
    // which ends the loop.
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    std::string candidate = InDirectory(dir, file);
    if (IsFile(dos, candidate)) return candidate;
  }
  return std::nullopt;
}

// Never returns. The exit status is copied into the exception, so a caller must set it beforehand.
void EndAtLine24(InstallRun& run) {
  Screen& s = run.m.screen;
  s.SetWindow(Rect{1, 1, kScreenCols, kScreenRows});
  s.GotoXY(1, 24);
  s.WriteLn();
  s.SetCursorVisible(true);
  throw ProgramEnd{run.m.exit_status};
}

void DeArchive(InstallRun& run, std::string_view archive) {
  Machine& m = run.m;
  Dos& dos = m.dos;
  Screen& s = m.screen;
  if (run.Aborted) return;
  std::optional<std::string> found = FindArchive(run, SourceName(run, archive));
  if (!found) return;
  const std::string heading = "De-Archiving " + *found + " to " + run.Target() + " ";
  s.WriteLn(heading);

  RecordFile f(dos);
  f.Assign(*found);
  f.Reset(1);
  // Held in 64 bits so that doubling cannot overflow: an archive of 1,200,000,000 bytes needs
  // 2,400,000,000, more than a signed 32-bit number holds.
  const std::int64_t size = f.FileSize();
  const std::int32_t free = dos.DiskFree(run.TargetDrive);
  const std::string drive = std::string(1, run.TargetDrive) + ":";
  auto too_little_space = [&](const std::string& why) {
    s.WriteLn();
    s.WriteLn(kNoSpace);
    m.exit_status = 1;
    m.ErrorLine(why + " (" + std::to_string(free) + "): " + kNoSpaceText);
    EndAtLine24(run);
  };
  if (2 * size > free) {
    // Closed before the call because too_little_space leaves by an exception and the Close below
    // is not reached.
    f.Close();
    too_little_space(*found + " needs " + std::to_string(2 * size) + " bytes free on " + drive);
  }
  f.Close();
  // What the archive's files take once unpacked must fit as well: an archive may
  // unpack to far more than twice its size.
  const std::optional<fs::path> archive_host = dos.HostPath(*found);
  const std::optional<fs::path> drive_host = dos.HostPath(drive + "\\");
  if (archive_host && drive_host) {
    // Without a result, for a file that is no readable ZIP archive, this check is passed over and
    // StartArchive decides what becomes of the file.
    const std::optional<std::uint64_t> room = UnpackedRoom(*archive_host, *drive_host);
    if (room && *room > static_cast<std::uint64_t>(free))
      too_little_space(*found + " unpacks to " + std::to_string(*room) +
                       " bytes, more than is free on " + drive);
  }
  m.Delay(kArchiveWaitMs);

  WindowStyle style;
  style.framed = false;
  style.clear = true;
  style.window_attr = 0x17;
  style.frame_attr = style.title_attr = 0x07;
  if (!run.ProgressWindow.Make(Rect{1, 1, kScreenCols, kScreenRows}, style)) return;
  s.SetCursorVisible(false);
  if (!run.ShowWindow(run.ProgressWindow)) {
    run.EraseTopWindow();
    return;
  }
  TextColor(m, 15);
  s.WriteLn(heading);
  // 0x8F is above 15, so it gives colour 15 with blinking.
  TextColor(m, 0x8F);
  s.WriteLn("  Please Wait...");
  TextBackground(m, 7);
  s.WriteLn();

  m.Flush();  // the progress screen stands while the archive runs
  const std::string command = *found + " -o " + run.Target();
  // Splits at the first blank, which stays with the parameters: "A:DISK1.EXE -o C:\APP" becomes
  // "A:DISK1.EXE" and " -o C:\APP".
  const std::size_t blank = command.find(' ');
  const ArchiveOutcome result = StartArchive(run, command.substr(0, blank), command.substr(blank));
  // The error window stands over the progress screen, which says what happened.
  if (result.code != 0)
    ReportError(run, result.code, result.detail.empty() ? *found : result.detail);
  run.EraseWindow(run.ProgressWindow);
}

}  // namespace orv::install
