#pragma once
// Moving the files an archive unpacked into a private folder on into the target
// directory, as DOS would have stored them:
//  * names are upper-cased (the letters a to z; other bytes stay);
//  * a directory of the archive goes into the directory of the target whose name
//    matches in any case, or a new one under the upper-case name;
//  * a file replaces the target's file of the same name, and any file whose name
//    differs from it only in case, so that one file remains;
//  * nothing is followed: a link in the target where the archive has a directory
//    refuses the whole move before anything is moved, naming the link; a link where
//    the archive has a file is replaced by the file, not written through.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv::install {

struct MoveOutcome {
  std::uint16_t code = 0;  // a DOS error, 0 when everything was moved
  std::string detail;      // what went wrong, in one line
};

// `target_name` is the target's DOS name ("C:\ORV\", "E:"), for the messages.
MoveOutcome MoveIntoTarget(const std::filesystem::path& unpacked,
                           const std::filesystem::path& target, std::string_view target_name);

// The name in upper case as DOS stores it: the letters a to z upper-cased.
std::string DosUpper(std::string_view name);
// Whether two names are the same for DOS (letters compared without case).
bool SameDosName(std::string_view a, std::string_view b);

}  // namespace orv::install
