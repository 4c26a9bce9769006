#pragma once
// How the display kind is chosen: the setting ORV_DISPLAY=mono or ORV_DISPLAY=colour
// (also "color") decides; otherwise NO_COLOR, or a terminal without colours, counts
// as a monochrome display (video mode 7), and anything else as colour (mode 3).
namespace orv {

inline constexpr int kVideoMono = 7;
inline constexpr int kVideoColour = 3;

// `terminal_has_colours`: what the terminal reports (true where there is no terminal).
int VideoModeFromSettings(bool terminal_has_colours);
// For runs that no terminal or colour preference may change (runs without keys): the
// setting ORV_DISPLAY decides, otherwise the colour display.
int VideoModeFromDisplaySetting();

}  // namespace orv
