/*
 * Turns text into changes on a fixed grid of cells. The Write family feeds PutChar, which places
 * each character at the window-relative cursor and, through NewLine and ScrollUp, moves the
 * window's contents up when the bottom row is passed. FastWrite and Fill work in screen
 * coordinates and ignore both window and cursor. The private helpers leave version_ alone, so a
 * public method that calls them must raise it itself.
 */
#include "platform/screen/screen.h"

#include <algorithm>

namespace orv {

Screen::Screen() { cells_.fill(Cell{}); }

void Screen::SetWindow(const Rect& r) {
  Rect w = r;
  w.x1 = std::clamp(w.x1, 1, kScreenCols);
  // Uses the x1 already clamped, so the window keeps at least one column: 90 to 5 becomes 80 to
  // 80.
  w.x2 = std::clamp(w.x2, w.x1, kScreenCols);
  w.y1 = std::clamp(w.y1, 1, kScreenRows);
  w.y2 = std::clamp(w.y2, w.y1, kScreenRows);
  window_ = w;
  cx_ = 1;
  cy_ = 1;
  ++version_;
}

void Screen::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > window_.Width() || y > window_.Height()) return;
  cx_ = x;
  cy_ = y;
  ++version_;
}

void Screen::ScrollUp() {
  // Top to bottom, so each row is read before it is overwritten; a one-row window is only blanked.
  for (int row = window_.y1; row < window_.y2; ++row)
    for (int col = window_.x1; col <= window_.x2; ++col) At(col, row) = At(col, row + 1);
  for (int col = window_.x1; col <= window_.x2; ++col) At(col, window_.y2) = Cell{' ', attr_};
}

// Keeps the column: a lone LF moves straight down.
void Screen::NewLine() {
  if (cy_ < window_.Height()) {
    ++cy_;
  } else {
    ScrollUp();
  }
}

void Screen::PutChar(std::uint8_t ch) {
  switch (ch) {
    case '\r':
      cx_ = 1;
      return;
    case '\n':
      NewLine();
      return;
    case '\b':
      if (cx_ > 1) --cx_;
      return;
    case 7:  // the bell rings nothing here and takes no cell
      return;
    default:
      break;
  }
  At(CursorCol(), CursorRow()) = Cell{ch, attr_};
  // Wraps as soon as the last column is filled, so writing the bottom right cell scrolls at once.
  if (cx_ < window_.Width()) {
    ++cx_;
  } else {
    cx_ = 1;
    NewLine();
  }
}

void Screen::Write(std::string_view text) {
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
  ++version_;
}

void Screen::WriteLn(std::string_view text) {
  Write(text);
  PutChar('\r');
  PutChar('\n');
  ++version_;
}

void Screen::WriteLnWrapped(std::string_view text) {
  const int width = window_.Width();
  bool line_full = false;  // the last word ended at the edge: the cursor is on a new line
  bool first = true;
  for (std::size_t i = 0; i <= text.size();) {
    std::size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(i, end - i);
    i = end + 1;
    if (word.empty()) continue;
    const int used = cx_ - 1;  // characters already on the cursor's line
    const bool blank = !first && used > 0;
    const int need = static_cast<int>(word.size()) + (blank ? 1 : 0);
    if (blank && used + need > width) {
      PutChar('\r');
      PutChar('\n');
    } else if (blank) {
      PutChar(' ');
    }
    // With width 10, "abcd efghi" ends at 5 + 5 == 10; PutChar has then already wrapped, and
    // another CR LF would leave an empty line.
    line_full = cx_ - 1 + static_cast<int>(word.size()) == width;
    for (char c : word) PutChar(static_cast<std::uint8_t>(c));
    first = false;
  }
  if (!line_full) {
    PutChar('\r');
    PutChar('\n');
  }
  ++version_;
}

void Screen::ClrScr() {
  // Fill also raises version_.
  Fill(window_, ' ', attr_);
  cx_ = 1;
  cy_ = 1;
}

void Screen::ClrEol() {
  for (int col = CursorCol(); col <= window_.x2; ++col) At(col, CursorRow()) = Cell{' ', attr_};
  ++version_;
}

void Screen::FastWrite(std::string_view text, int row, int col, std::uint8_t attr) {
  if (row < 1 || row > kScreenRows) return;
  for (char c : text) {
    if (col > kScreenCols) break;
    // Columns left of the screen still count: text starting at -1 loses two characters.
    if (col >= 1) At(col, row) = Cell{static_cast<std::uint8_t>(c), attr};
    ++col;
  }
  ++version_;
}

void Screen::Fill(const Rect& r, std::uint8_t ch, std::uint8_t attr) {
  for (int row = std::max(r.y1, 1); row <= std::min(r.y2, kScreenRows); ++row)
    for (int col = std::max(r.x1, 1); col <= std::min(r.x2, kScreenCols); ++col)
      At(col, row) = Cell{ch, attr};
  ++version_;
}

void Screen::SetCursorVisible(bool v) {
  cursor_visible_ = v;
  ++version_;
}

std::string Screen::RowText(int row) const {
  std::string s(kScreenCols, ' ');
  for (int col = 1; col <= kScreenCols; ++col) s[col - 1] = static_cast<char>(At(col, row).ch);
  return s;
}

std::string Screen::Text() const {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string r = RowText(row);
    // On a blank row npos + 1 is 0, so the whole row is erased and an empty line remains.
    r.erase(r.find_last_not_of(' ') + 1);
    out += r;
    out += '\n';
  }
  return out;
}

}  // namespace orv
