/*
 * Takes a window through Make, Show and Erase. Show saves the covered cells and the text window
 * state, then draws; Erase puts both back. MoveBy is an Erase and a Show with the contents carried
 * across. Overlapping windows must be erased in the reverse order of showing, because each
 * restores the cells as they were when it was shown.
 */
#include "platform/screen/window.h"

#include <algorithm>

namespace orv {

namespace {
// Single-line frame in code page 437.
constexpr std::uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0,
                       kBottomRight = 0xD9, kHorizontal = 0xC4, kVertical = 0xB3;
constexpr std::uint8_t kShadowAttr = 0x08;
}  // namespace

bool PopupWindow::Make(const Rect& outer, const WindowStyle& style) {
  // A window still on the screen should be erased before it is made again: with shown_ cleared,
  // Erase does nothing.
  made_ = false;
  shown_ = false;
  if (!outer.OnScreen()) return false;
  // The corners alone take two columns and two rows.
  if (style.framed && (outer.Width() < 2 || outer.Height() < 2)) return false;
  outer_ = outer;
  style_ = style;
  made_ = true;
  return true;
}

Rect PopupWindow::Inner() const {
  if (!style_.framed) return outer_;
  Rect r{outer_.x1 + 1, outer_.y1 + 1, outer_.x2 - 1, outer_.y2 - 1};
  // A frame two cells wide has no inside; the area then becomes one column, on the right frame
  // line, so the rectangle stays valid.
  if (r.x2 < r.x1) r.x2 = r.x1;
  if (r.y2 < r.y1) r.y2 = r.y1;
  return r;
}

// Show and Erase both walk this rectangle, so it must come out the same in each; shadow_ is
// therefore fixed in Show before the first call.
Rect PopupWindow::Covered() const {
  Rect c = outer_;
  if (shadow_) {
    c.x2 = std::min(c.x2 + 2, kScreenCols);
    c.y2 = std::min(c.y2 + 1, kScreenRows);
  }
  return c;
}

void PopupWindow::Draw(Screen& s) {
  const Rect& o = outer_;
  if (style_.clear) s.Fill(o, ' ', style_.window_attr);
  if (style_.framed) {
    std::uint8_t fa = style_.frame_attr;
    for (int x = o.x1 + 1; x < o.x2; ++x) {
      s.At(x, o.y1) = Cell{kHorizontal, fa};
      s.At(x, o.y2) = Cell{kHorizontal, fa};
    }
    for (int y = o.y1 + 1; y < o.y2; ++y) {
      s.At(o.x1, y) = Cell{kVertical, fa};
      s.At(o.x2, y) = Cell{kVertical, fa};
    }
    s.At(o.x1, o.y1) = Cell{kTopLeft, fa};
    s.At(o.x2, o.y1) = Cell{kTopRight, fa};
    s.At(o.x1, o.y2) = Cell{kBottomLeft, fa};
    s.At(o.x2, o.y2) = Cell{kBottomRight, fa};
    if (!style_.title.empty()) {
      int room = o.Width() - 2;
      std::string t = style_.title.substr(0, static_cast<size_t>(std::max(room, 0)));
      // An odd leftover goes to the right: width 20 leaves room for 18, and a title of 5 starts 6
      // cells after the left corner's neighbour.
      int col = o.x1 + 1 + (room - static_cast<int>(t.size())) / 2;
      s.FastWrite(t, o.y1, col, style_.title_attr);
    }
  }
  if (shadow_) {
    // The shadow changes only attributes, so the characters beneath stay readable. It starts one
    // row down and, below the window, two columns in.
    for (int y = o.y1 + 1; y <= std::min(o.y2 + 1, kScreenRows); ++y)
      for (int x = o.x2 + 1; x <= std::min(o.x2 + 2, kScreenCols); ++x) s.At(x, y).attr = kShadowAttr;
    if (o.y2 + 1 <= kScreenRows)
      for (int x = o.x1 + 2; x <= std::min(o.x2 + 2, kScreenCols); ++x)
        s.At(x, o.y2 + 1).attr = kShadowAttr;
  }
  s.SetWindow(Inner());
  s.SetTextAttr(style_.window_attr);
}

bool PopupWindow::Show(Screen& s, const WindowOptions& opt) {
  if (!made_ || shown_) return false;
  shadow_ = style_.shadow || opt.shadow;
  saved_window_ = s.Window();
  saved_x_ = s.WhereX();
  saved_y_ = s.WhereY();
  saved_attr_ = s.TextAttr();
  Rect c = Covered();
  saved_.clear();
  for (int y = c.y1; y <= c.y2; ++y)
    for (int x = c.x1; x <= c.x2; ++x) saved_.push_back(s.At(x, y));
  Draw(s);
  shown_ = true;
  return true;
}

void PopupWindow::Erase(Screen& s) {
  if (!shown_) return;
  Rect c = Covered();
  size_t i = 0;
  for (int y = c.y1; y <= c.y2; ++y)
    for (int x = c.x1; x <= c.x2; ++x) s.At(x, y) = saved_[i++];
  // SetWindow moves the cursor home, so the saved position, relative to this window, must be set
  // after it.
  s.SetWindow(saved_window_);
  s.GotoXY(saved_x_, saved_y_);
  s.SetTextAttr(saved_attr_);
  s.Touch();
  shown_ = false;
}

bool PopupWindow::MoveBy(Screen& s, int dx, int dy, const WindowOptions& opt) {
  Rect moved{outer_.x1 + dx, outer_.y1 + dy, outer_.x2 + dx, outer_.y2 + dy};
  if (!moved.OnScreen()) return false;
  // Keep what the window shows, put back what it covered, then show it at its new place.
  std::vector<Cell> content;
  // Copied before Erase, which overwrites these cells with the saved background.
  for (int y = outer_.y1; y <= outer_.y2; ++y)
    for (int x = outer_.x1; x <= outer_.x2; ++x) content.push_back(s.At(x, y));
  Rect tw = saved_window_;
  int tx = saved_x_, ty = saved_y_;
  std::uint8_t ta = saved_attr_;
  Erase(s);
  outer_ = moved;
  WindowStyle keep = style_;
  // The carried cells will fill the window, so Show need not clear it; the caller's setting is put
  // back afterwards.
  style_.clear = false;
  Show(s, opt);
  style_ = keep;
  // Written only after Show has saved the background at the new place; earlier, the window's own
  // contents would be saved as background.
  size_t i = 0;
  for (int y = outer_.y1; y <= outer_.y2; ++y)
    for (int x = outer_.x1; x <= outer_.x2; ++x) s.At(x, y) = content[i++];
  saved_window_ = tw;
  saved_x_ = tx;
  saved_y_ = ty;
  saved_attr_ = ta;
  return true;
}

}  // namespace orv
