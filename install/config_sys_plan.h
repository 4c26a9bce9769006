#pragma once
// What the CONFIG.SYS update makes of the old file's lines, apart from the files and
// the screen: the same reading of the lines decides whether the file needs the update
// at all and what the new file holds, so that a file once updated never needs it again.
//
// A line is a FILES (BUFFERS) setting when its command word (the first word before
// the "=", a leading "!" or "?" not counted) begins with FILE (BUFFE) in any case. Its
// value is the number after the first "=", with blanks or tabs around it; the number
// ends at a blank, a tab, a "," (BUFFERS=n,m: n is the value) or a ";" comment. Other
// lines that only contain those letters (a DEVICE= path, a REM) are not settings.
//
// A file without block headers: every line is kept except the FILES and BUFFERS
// settings below 20, and "FILES=20" and "BUFFERS=20" are added at the end for what
// no kept line sets to 20 or more.
//
// A file with blocks ([MENU], [COMMON] and a block for each menu item): DOS reads the
// lines before the first block, every [COMMON] block and the chosen configuration's
// block (with the blocks it INCLUDEs), in the order of the file, and keeps the last
// value it reads. So that every configuration ends with at least 20 and none with less
// than it had:
//  * a setting below 20 is raised to 20 where it stands (the rest of its line stays);
//  * when the common lines do not set it and some configuration does (itself or
//    through its INCLUDEs), each configuration that does not gets the line at the end
//    of its block;
//  * when neither the common lines nor any configuration set it (or the file has no
//    menu items, so that DOS reads the common lines only), it goes into a [COMMON]
//    block at the end of the file: the last block when that is [COMMON], else a new one.
// A configuration is a block that a MENUITEM line names; menu blocks ([MENU], blocks
// of MENUITEM, SUBMENU, MENUDEFAULT or MENUCOLOR lines) and blocks only INCLUDEd by
// others get no lines added.
#include <string>
#include <string_view>
#include <vector>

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

// The setting line with its value made 20: the number after the "=" replaced, or
// "=20" after the command word when the line has no "=".
std::string RaiseSetting(std::string_view line);

struct ConfigSysPlan {
  std::vector<std::string> lines;  // the new CONFIG.SYS
  bool changed = false;            // a line was left out, raised or added
  bool files_ok = false;           // no FILES line had to be added
  bool buffers_ok = false;         // no BUFFERS line had to be added
};

// The new CONFIG.SYS for the old one's lines (none when there is no file).
ConfigSysPlan PlanConfigSys(const std::vector<std::string>& old_lines);

}  // namespace orv::install
