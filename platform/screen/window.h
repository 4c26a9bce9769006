#pragma once
// Pop-up windows that save the cells they cover and restore them when erased, with an
// optional frame, title and shadow. While a window is shown, the screen's text window
// is its inner area; erasing it gives back the text window, cursor and attribute that
// were current before.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace orv {

struct WindowStyle {
  bool framed = true;
  std::uint8_t window_attr = 7;
  std::uint8_t frame_attr = 7;
  std::uint8_t title_attr = 7;
  std::string title;   // written centred in the top frame line
  bool clear = true;   // clear the inner area when shown
  bool shadow = false; // a shadow two columns right and one row below
};

// Options that the window unit applies to every window it shows.
struct WindowOptions {
  bool shadow = false;   // shadow on every window shown while set
  bool sound = false;    // a short tick when a window opens
  bool explode = false;  // exploding effect while opening (drawn at once here)
};

class PopupWindow {
 public:
  // Making a window fails when its rectangle (with frame) does not fit on the screen.
  bool Make(const Rect& outer, const WindowStyle& style);
  // Draws the window over the screen, saving what it covers.
  bool Show(Screen& s, const WindowOptions& opt = {});
  bool Shown() const { return shown_; }
  // Restores what the window covered and the previous text window.
  void Erase(Screen& s);
  const Rect& Outer() const { return outer_; }
  Rect Inner() const;
  // Moves a shown window by dx, dy; refused (false) when it would leave the screen.
  bool MoveBy(Screen& s, int dx, int dy, const WindowOptions& opt = {});

 private:
  Rect Covered() const;
  void Draw(Screen& s);

  Rect outer_{};
  WindowStyle style_{};
  bool made_ = false;
  bool shown_ = false;
  bool shadow_ = false;
  std::vector<Cell> saved_;
  Rect saved_window_{};
  int saved_x_ = 1, saved_y_ = 1;
  std::uint8_t saved_attr_ = 7;
};

}  // namespace orv
