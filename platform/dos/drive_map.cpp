/*
 * Turns a drive setting into a map from upper-case letters to absolute, normalized host
 * directories. Malformed items are dropped silently, and a later item for the same letter replaces
 * the earlier one.
 */
#include "platform/dos/drive_map.h"

#include <cctype>
#include <cstdlib>

namespace orv {

namespace fs = std::filesystem;

DriveMap DriveMap::Parse(std::string_view setting) {
  DriveMap m;
  std::string item;
  auto take = [&m](std::string_view it) {
    while (!it.empty() && it.front() == ' ') it.remove_prefix(1);
    // An item needs at least one character of path: "A=" is dropped, "a=x" maps A.
    if (it.size() < 3 || it[1] != '=') return;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(it[0])));
    if (letter < 'A' || letter > 'Z') return;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(std::string(it.substr(2))), ec);
    if (!ec) m.roots[letter] = p.lexically_normal();
  };
  for (char c : setting) {
    if (c == ';' || c == ',') {
      take(item);
      item.clear();
    } else {
      item += c;
    }
  }
  take(item);
  return m;
}

DriveMap DriveMap::FromEnvironment() {
  const char* v = std::getenv("ORV_DRIVES");
  return v ? Parse(v) : DriveMap{};
}

}  // namespace orv
