/*
 * Runs two prompts directly on the screen: an editable field and a one-key question. Both write at
 * absolute positions, translate these to window coordinates for the cursor, loop on NextKey, and
 * put the cursor position back at the end. The editor also restores the cursor's visibility, which
 * the question never changes.
 */
#include "platform/input/line_editor.h"

#include <algorithm>
#include <cctype>

#include "platform/machine.h"

namespace orv {

namespace {

// An installed reader replaces Machine::ReadKey entirely, including the idle calls and the stop
// check made there.
KeyCode NextKey(Machine& m) {
  if (m.editor.read_key) return m.editor.read_key();
  return m.ReadKey();
}

// Removes blanks only, not tabs. Text that is all blanks has no first position to cut from and
// gives an empty string.
std::string Trim(std::string s) {
  auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

LineEditResult EditLine(Machine& m, std::string_view prompt, int row, int col, std::uint8_t prompt_attr,
                        std::uint8_t field_attr, int width, std::string_view initial) {
  Screen& s = m.screen;
  const int save_x = s.WhereX(), save_y = s.WhereY();
  const bool save_visible = s.CursorVisible();
  s.FastWrite(prompt, row, col, prompt_attr);
  const int fcol = col + static_cast<int>(prompt.size());
  // At least one cell is needed for the cursor, and a negative width must not reach the size
  // conversions below.
  width = std::max(width, 1);
  std::string text(initial.substr(0, static_cast<std::size_t>(width)));
  int pos = m.editor.cursor_at_start ? 0 : static_cast<int>(text.size());
  bool insert = m.editor.insert_mode;
  LineEditResult result;

  auto draw = [&] {
    std::string shown = text;
    shown.resize(static_cast<std::size_t>(width), ' ');
    s.FastWrite(shown, row, fcol, field_attr);
    // Park the text cursor on the editing position.
    const Rect w = s.Window();
    // A full field has no cell after its text, so the cursor stays on the last one: with width 10
    // and pos 10 it stands at offset 9.
    int cx = fcol + std::min(pos, width - 1) - w.x1 + 1;
    int cy = row - w.y1 + 1;
    s.GotoXY(cx, cy);
    s.SetCursorVisible(true);
  };

  for (;;) {
    draw();
    KeyCode k = NextKey(m);
    if (key::IsEnter(k) || (k == key::kF10 && m.editor.f10_accepts)) break;
    if (key::IsEsc(k)) {
      result.escaped = true;
      // Gives back the initial text as cut to the field's width; it is still trimmed at the end
      // like accepted text.
      text = std::string(initial.substr(0, static_cast<std::size_t>(width)));
      break;
    }
    const int len = static_cast<int>(text.size());
    // The editing keys use continue to go straight to the next redraw, so that their codes never
    // reach the character handling below the switch.
    switch (k) {
      case key::kLeft:
        if (pos > 0) --pos;
        continue;
      case key::kRight:
        if (pos < len) ++pos;
        continue;
      case key::kHome:
        pos = 0;
        continue;
      case key::kEnd:
        pos = len;
        continue;
      // Skips blanks first, then the word before them: in "ab cd" the position goes from 5 to 3,
      // and from 3 to 0.
      case key::kCtrlLeft:
        while (pos > 0 && text[pos - 1] == ' ') --pos;
        while (pos > 0 && text[pos - 1] != ' ') --pos;
        continue;
      case key::kCtrlRight:
        while (pos < len && text[pos] != ' ') ++pos;
        while (pos < len && text[pos] == ' ') ++pos;
        continue;
      case key::kIns:
        insert = !insert;
        continue;
      case key::kDel:
        if (pos < len) text.erase(static_cast<std::size_t>(pos), 1);
        continue;
      case key::kBackspace:
        if (pos > 0) {
          text.erase(static_cast<std::size_t>(pos - 1), 1);
          --pos;
        }
        continue;
      default:
        break;
    }
    std::uint8_t ch = key::CharOf(k);
    if (ch < 0x20 || ch == 0x7F) continue;  // extended and control keys do nothing here
    // Past the last character there is nothing to overwrite, so overwriting appends there too and
    // obeys the same length limit. A full field can still be overwritten within its text.
    if (insert || pos >= len) {
      if (len >= width) continue;
      text.insert(text.begin() + pos, static_cast<char>(ch));
    } else {
      text[static_cast<std::size_t>(pos)] = static_cast<char>(ch);
    }
    if (pos < width) ++pos;
  }
  // Needed after Esc, when the screen still shows the abandoned edits.
  draw();
  s.GotoXY(save_x, save_y);
  s.SetCursorVisible(save_visible);
  result.text = Trim(text);
  return result;
}

bool AskYesNoPrompt(Machine& m, std::string_view question, int row, int col, std::uint8_t attr,
                    char default_answer) {
  Screen& s = m.screen;
  const int save_x = s.WhereX(), save_y = s.WhereY();
  const char def = static_cast<char>(std::toupper(static_cast<unsigned char>(default_answer)));
  std::string prompt(question);
  // With any other default no bracket is shown, and Enter, Esc or F10 then ends the question as
  // no, without an echo.
  if (def == 'Y' || def == 'N') {
    prompt += '[';
    prompt += def;
    prompt += "]:";
  }
  s.FastWrite(prompt, row, col, attr);
  const int acol = col + static_cast<int>(prompt.size());
  if (m.editor.answer_marker) s.FastWrite("_", row, acol, attr);
  const Rect w = s.Window();
  s.GotoXY(acol - w.x1 + 1, row - w.y1 + 1);
  char answer = def;
  for (;;) {
    KeyCode k = NextKey(m);
    char c = static_cast<char>(std::toupper(key::CharOf(k)));
    if (c == 'Y' || c == 'N') {
      answer = c;
      break;
    }
    if (key::IsEnter(k) || key::IsEsc(k) || k == key::kF10) break;
  }
  if (m.editor.echo_answer && (answer == 'Y' || answer == 'N')) s.FastWrite(std::string(1, answer), row, acol, attr);
  s.GotoXY(save_x, save_y);
  return answer == 'Y';
}

}  // namespace orv
