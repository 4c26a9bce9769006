/*
 * Picks the video mode from environment variables: both public functions ask one helper first and
 * differ only in their fallback.
 */
#include "platform/display_kind.h"

#include <cstdlib>
#include <string>

namespace orv {

namespace {
// What ORV_DISPLAY says, or 0.
int FromDisplaySetting() {
  if (const char* d = std::getenv("ORV_DISPLAY")) {
    std::string v = d;
    // The match is exact: "Mono" or an empty value falls through to 0, as if unset.
    if (v == "mono" || v == "monochrome") return kVideoMono;
    if (v == "colour" || v == "color") return kVideoColour;
  }
  return 0;
}
}  // namespace

int VideoModeFromDisplaySetting() {
  const int m = FromDisplaySetting();
  return m != 0 ? m : kVideoColour;
}

int VideoModeFromSettings(bool terminal_has_colours) {
  if (const int m = FromDisplaySetting()) return m;
  const char* nc = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset.
  if (nc && *nc) return kVideoMono;
  return terminal_has_colours ? kVideoColour : kVideoMono;
}

}  // namespace orv
