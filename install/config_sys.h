#pragma once
// Bringing CONFIG.SYS up to FILES=20 and BUFFERS=20: the check, the question and the
// update that keeps the old file as CONFIG.BAK.
//
// A line is a FILES (BUFFERS) setting when its command word, the first word before
// the "=", begins with FILE (BUFFE) in any case; its value is the number after the
// first "=". Other lines that only contain those letters (a DEVICE= path, a REM) are
// not settings and are always kept, and lines of any length are carried over whole.
#include <string_view>

#include "install/install_run.h"

namespace orv::install {

enum class SettingKind { kNone, kFiles, kBuffers };

struct Setting {
  SettingKind kind = SettingKind::kNone;
  bool sufficient = false;  // a value of 20 or more
};

// What a line of CONFIG.SYS sets. Lines of 5 characters or fewer are never settings;
// a setting without "=", with a value that is not a number or that does not fit the
// number conversion counts as not sufficient.
Setting RecogniseSetting(std::string_view line);

// The drive whose root holds CONFIG.SYS: TargetDrive, or C when the target is a hard
// disk after C.
char ConfigDriveOf(const InstallRun& run);
// Asks whether to update CONFIG.SYS when it does not already set both values high
// enough, and updates it after a yes.
void ConfigSysStep(InstallRun& run);
// True when CONFIG.SYS exists and sets FILES and BUFFERS to 20 or more.
bool ConfigSysIsSufficient(InstallRun& run);
// Saves CONFIG.SYS as CONFIG.BAK and writes the new CONFIG.SYS: the old lines except
// the FILES and BUFFERS settings that are too small, then the missing settings.
void UpdateConfigSys(InstallRun& run);

}  // namespace orv::install
