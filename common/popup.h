#pragma once
// The framed pop-up boxes of the product's runtime services: the centred one-line
// boxes (error, message, help error) and the window options they are shown under.
#include <cstdint>
#include <string_view>

#include "common/runtime.h"
#include "platform/screen/window.h"

namespace orv {

// The three attributes of a framed box.
struct BoxColours {
  std::uint8_t window = 7;
  std::uint8_t frame = 7;
  std::uint8_t title = 7;
};
// The error window: the first three bytes of COLOUR_SET_1 (window, frame, title).
BoxColours ErrorBoxColours(const Runtime& rt);
// The message box and the screen saver: the first three bytes of COLOUR_SET_4
// (frame, window, title).
BoxColours MessageBoxColours(const Runtime& rt);

// How far a box came: a window that cannot be made shows nothing; one that is made but
// cannot be shown still counts as made (a caller may still sound and wait, then erase).
enum class BoxShown { kNotMade, kMadeOnly, kShown };

// While alive, every window shown gets a shadow and opens without the window sound;
// at the end the window sound follows SOUND_ON again and the shadow is off.
class BoxWindowOptions {
 public:
  explicit BoxWindowOptions(Runtime& rt);
  ~BoxWindowOptions();
  BoxWindowOptions(const BoxWindowOptions&) = delete;
  BoxWindowOptions& operator=(const BoxWindowOptions&) = delete;

 private:
  Runtime& rt_;
};

// Makes and shows `w`, a framed, cleared window over `outer` in the colours, with
// `title` written in its top line as given (empty: no title).
BoxShown OpenBox(Machine& m, PopupWindow& w, const Rect& outer, const BoxColours& colours,
                 std::string_view title);

// The centred one-line box: Text (cut to 79 characters) in a window of CentredBox(length
// of Text), titled with Title between two blanks; the text is written from column 2 of
// the window's inner row with the cursor hidden, and the cursor is left hidden. The
// caller sets the window options (BoxWindowOptions), restores the cursor, and erases `w`.
BoxShown OpenTextBox(Runtime& rt, PopupWindow& w, std::string_view title, std::string_view text,
                     const BoxColours& colours);

}  // namespace orv
