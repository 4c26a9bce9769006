#pragma once
#include <filesystem>
#include <map>
#include <string_view>

namespace orv {

// Drive letters and the host directories they stand for. Read from the setting
// ORV_DRIVES ("A=/path/to/floppy;C=/srv/dos", separators ';' or ','). A drive that
// is not mapped does not exist. When the current directory lies under no mapped
// drive, it becomes the current drive under the first free letter from C on.
struct DriveMap {
  std::map<char, std::filesystem::path> roots;
  static DriveMap Parse(std::string_view setting);
  static DriveMap FromEnvironment();
};

}  // namespace orv
