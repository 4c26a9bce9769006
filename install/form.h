#pragma once
// The install form: the target drive, whether it is a hard disk, the target
// directory (created on request), the drive of the distribution disks and a Y/N
// answer for each of the eight optional modules, all given before anything is copied.
#include "install/install_run.h"

namespace orv::install {

// Clears the screen, sets the settings to their initial values, opens the MainWindow
// and runs the fields until the last one is accepted or Esc sets Aborted. The
// MainWindow stays on the screen. A MainWindow that cannot be opened ends the program
// (exit code 0, no message).
void RunInstallForm(InstallRun& run);

// Makes the MainWindow (columns 1 to 80, rows 1 to 17) in the attributes of the
// display kind; false when it cannot be made.
bool MakeMainWindow(InstallRun& run);
// Draws the form with the current settings into the MainWindow.
void DrawForm(InstallRun& run);
// Runs the step of one field (1 to 13).
void RunField(InstallRun& run, int field);

}  // namespace orv::install
