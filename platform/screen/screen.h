#pragma once
// The 80x25 text screen: a cell buffer of code-page-437 characters and PC attribute
// bytes, the current text window with its cursor, wrap and scroll, and direct writes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A rectangle of the screen, 1-based and inclusive, as the product gives positions.
struct Rect {
  int x1 = 1, y1 = 1, x2 = kScreenCols, y2 = kScreenRows;
  int Width() const { return x2 - x1 + 1; }
  int Height() const { return y2 - y1 + 1; }
  bool OnScreen() const {
    return x1 >= 1 && y1 >= 1 && x2 <= kScreenCols && y2 <= kScreenRows && x1 <= x2 && y1 <= y2;
  }
};

class Screen {
 public:
  Screen();

  Cell& At(int col, int row) { return cells_[Index(col, row)]; }
  const Cell& At(int col, int row) const { return cells_[Index(col, row)]; }

  // The current text window; the cursor position is relative to it (1-based).
  void SetWindow(const Rect& r);
  const Rect& Window() const { return window_; }
  void GotoXY(int x, int y);
  int WhereX() const { return cx_; }
  int WhereY() const { return cy_; }
  // Absolute cursor position on the screen.
  int CursorCol() const { return window_.x1 + cx_ - 1; }
  int CursorRow() const { return window_.y1 + cy_ - 1; }

  void SetTextAttr(std::uint8_t a) { attr_ = a; }
  std::uint8_t TextAttr() const { return attr_; }

  // Teletype output in the current window: CR, LF, backspace and bell are
  // interpreted; text wraps at the window's right edge and the window scrolls up.
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});
  // WriteLn for a message of several lines: a line is broken only between words (at a
  // blank, which is dropped), never inside one; a word wider than the window wraps at
  // its edge as Write does. A message that fills its last line exactly takes no empty
  // line after it.
  void WriteLnWrapped(std::string_view text);
  void ClrScr();  // clears the current window in the text attribute, cursor home
  void ClrEol();  // clears from the cursor to the window's right edge

  // Direct write at an absolute position; clipped at the screen's edge; the cursor stays.
  void FastWrite(std::string_view text, int row, int col, std::uint8_t attr);
  // Fills a rectangle with one character and attribute.
  void Fill(const Rect& r, std::uint8_t ch, std::uint8_t attr);

  void SetCursorVisible(bool v);
  bool CursorVisible() const { return cursor_visible_; }

  // The characters of one row (1-based), as code-page-437 bytes.
  std::string RowText(int row) const;
  // Whole screen as text rows without trailing blanks, code-page-437 bytes.
  std::string Text() const;

  // Grows on every change, so a presenter can tell whether anything changed.
  std::uint64_t Version() const { return version_; }
  void Touch() { ++version_; }

 private:
  static int Index(int col, int row) { return (row - 1) * kScreenCols + (col - 1); }
  void PutChar(std::uint8_t ch);
  void NewLine();
  void ScrollUp();

  std::array<Cell, kScreenCols * kScreenRows> cells_{};
  Rect window_{};
  int cx_ = 1, cy_ = 1;
  std::uint8_t attr_ = 7;
  bool cursor_visible_ = true;
  std::uint64_t version_ = 0;
};

}  // namespace orv
