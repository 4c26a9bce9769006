#pragma once
// One installation step: ask for a distribution disk until it is in the source
// drive, then unpack one archive from it into the target directory.
#include <optional>
#include <string>
#include <string_view>

#include "install/install_run.h"

namespace orv::install {

struct InstallStep {
  const char* check_file;   // recognises the disk
  const char* disk_prompt;  // followed by the source drive and ":"
  const char* message;
  const char* archive;
};

// Asks for the disk in the MessageWindow until SourceDrive:check_file exists or
// Aborted is set; nothing is shown when the disk is already there.
void DiskRequest(InstallRun& run, std::string_view check_file, std::string_view prompt);
// The step: the disk request, then the message and the de-archiving, in a cleared
// MessageWindow. Returns false when Aborted ends the sequence after the disk request.
bool RunDiskStep(InstallRun& run, const InstallStep& step);
// Checks the free space on the target drive (twice the archive's size), then runs
// the archive in the ProgressWindow with " -o " and the target as its parameters.
// Too little space ends the program (exit status 1); a failed start or a failed
// unpacking is reported.
void DeArchive(InstallRun& run, std::string_view archive);

// The archive as the file search finds it: the name as given, then in the directory
// of the running program, then along the PATH (DOS names, ";" between directories).
std::optional<std::string> FindArchive(InstallRun& run, std::string_view name);

// Puts the cursor at column 1 of screen line 24, writes a line end, restores the
// normal cursor and ends the program with the machine's exit status, leaving the
// screen as it is.
[[noreturn]] void EndAtLine24(InstallRun& run);

}  // namespace orv::install
