#pragma once
// Bringing CONFIG.SYS up to FILES=20 and BUFFERS=20: the check, the question and the
// update that keeps the old file as CONFIG.BAK. What the new file holds is the plan of
// config_sys_plan.h.
//
// The update never leaves CONFIG.SYS empty or partial: CONFIG.BAK is first made a
// flushed copy of the old file, and the new text replaces CONFIG.SYS by a rename (see
// replace_file.h). Stopped at any point (Esc, an error, a kill), the computer keeps
// either the old CONFIG.SYS or the new one, and the old one is in CONFIG.SYS or
// CONFIG.BAK, whole; a later run therefore never makes CONFIG.BAK of a cut-down file.
#include "install/config_sys_plan.h"
#include "install/install_run.h"

namespace orv::install {

// The drive whose root holds CONFIG.SYS: TargetDrive, or C when the target is a hard
// disk after C.
char ConfigDriveOf(const InstallRun& run);
// Asks whether to update CONFIG.SYS when it does not already set both values high
// enough, and updates it after a yes.
void ConfigSysStep(InstallRun& run);
// True when CONFIG.SYS exists and the update would leave it as it is.
bool ConfigSysIsSufficient(InstallRun& run);
// Saves CONFIG.SYS as CONFIG.BAK and writes the new CONFIG.SYS.
void UpdateConfigSys(InstallRun& run);

}  // namespace orv::install
