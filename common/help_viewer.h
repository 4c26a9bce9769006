#pragma once
// The help viewer: a topic of an open help file in a framed window, with scrolling,
// cross-references, a way back and the topic list (keys in docs/help-format.md).
#include <cstdint>
#include <string_view>

#include "common/help_file.h"
#include "common/runtime.h"

namespace orv {

// The viewer's window: columns 8 to 73, rows 5 to 22.
inline constexpr Rect kHelpWindow{8, 5, 73, 22};
inline constexpr int kHelpTextRows = 16;
inline constexpr int kHelpListColumns = 3;

// Shows a topic of the open file and lets the user read on until Esc; the screen under
// the window comes back afterwards. False (nothing shown) when the file lacks the
// topic. `list_title` is the title of the topic list.
bool ViewHelpTopic(Runtime& rt, const HelpFile& file, std::uint16_t topic,
                   std::string_view list_title);

}  // namespace orv
