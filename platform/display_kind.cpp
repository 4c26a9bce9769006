#include "platform/display_kind.h"

#include <cstdlib>
#include <string>

namespace orv {

int VideoModeFromSettings(bool terminal_has_colours) {
  if (const char* d = std::getenv("ORV_DISPLAY")) {
    std::string v = d;
    if (v == "mono" || v == "monochrome") return kVideoMono;
    if (v == "colour" || v == "color") return kVideoColour;
  }
  const char* nc = std::getenv("NO_COLOR");
  if (nc && *nc) return kVideoMono;
  return terminal_has_colours ? kVideoColour : kVideoMono;
}

}  // namespace orv
