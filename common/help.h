#pragma once
// The product's help routine, hooked into the platform's screen units, and its error box.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/runtime.h"

namespace orv {

// The platform units that ask for help, by the code they pass.
namespace help_unit {
inline constexpr std::uint8_t kLineEditor = 0;
inline constexpr std::uint8_t kPickList = 1;  // shows the topic on using pick lists
inline constexpr std::uint8_t kEntryScreen = 2;
inline constexpr std::uint8_t kHelpViewer = 3;  // help on the viewer itself
}  // namespace help_unit

// The topics shown for the two units with a topic of their own.
inline constexpr std::uint16_t kPickListTopic = 6;
inline constexpr std::uint16_t kHelpViewerTopic = 4;

// The help file to open: the name (the DOS name or the host path, as the messages
// show it) and where it is on the host.
struct HelpFileChoice {
  std::string name;
  std::filesystem::path host;
};
// HelpFileName when it names an existing file; else that name found in the program's
// own directory or along PATH; else HelpDir + "ORV.HLP" (the name tried last).
HelpFileChoice FindHelpFile(Runtime& rt);

// The topic a unit's request shows: unit 3 topic 4, unit 1 topic 6, others the one
// asked for; topic 0 becomes 1.
std::uint16_t HelpTopicFor(std::uint8_t unit, std::uint16_t topic);

// Finds and opens the help file and shows the topic; problems end in an error box.
void ShowHelp(Runtime& rt, std::uint8_t unit, std::uint16_t topic);

// Text (at most 79 characters) in a framed box in the error window's attributes,
// titled with Title between two blanks, with the error tone; waits up to 2 seconds
// or for a key (read with GetKey), then removes the box.
void ShowErrorBox(Runtime& rt, std::string_view title, std::string_view text);

}  // namespace orv
