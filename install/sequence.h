#pragma once
// Everything after the form: the MessageWindow, the warning for a target that is not
// a hard disk, the CONFIG.SYS step, one step per distribution disk, and the closing.
#include <array>

#include "install/disk_step.h"
#include "install/install_run.h"

namespace orv::install {

struct SequenceRow {
  InstallStep step;
  int module;          // index into ModuleAnswer; -1 for a step that always runs
  bool key_poll;       // a key poll follows the step (also when it is skipped)
  bool abort_at_once;  // the closing follows at once when Aborted is set after the archive
};

// The installation steps in the order in which they run.
extern const std::array<SequenceRow, 10> kInstallSteps;

// Runs the sequence and ends the program in FinishInstall (exit code 0).
[[noreturn]] void RunInstallSequence(InstallRun& run);
// The closing text in the window on top, then the end of the program.
[[noreturn]] void FinishInstall(InstallRun& run);

}  // namespace orv::install
