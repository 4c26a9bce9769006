/*
 * Reads keys for one field on the screen and puts the accepted text into FieldText. EditField
 * collects a replacement for the old value and passes to EditInPlace when Right comes before any
 * typing; both go through ReadKeyCode, which leaves the key in the InstallRun. EditInPlace returns
 * into the loop of EditField, which then looks at the same key again to decide whether the field
 * is finished. Callers must test Aborted and GoBack before they use FieldText as an answer.
 */
#include "install/field_editor.h"

#include <string>

#include "common/keyboard.h"
#include "common/uppercase.h"
#include "install/console.h"

namespace orv::install {

namespace {

std::string Fill(unsigned char ch, int n) { return RepeatChar(static_cast<char>(ch), n); }

// The first w characters of text followed by the fill.
std::string Padded(const std::string& text, unsigned char fill, int w) {
  return (text + Fill(fill, w)).substr(0, static_cast<std::size_t>(w));
}

bool IsPrintable(const InstallRun& run) {
  return !run.ExtendedKey && run.KeyCode >= 32 && run.KeyCode <= 126;
}

// A character and a scan code can have the same number, so a key is known only by KeyCode together
// with ExtendedKey.
bool Plain(const InstallRun& run, std::int16_t c) { return !run.ExtendedKey && run.KeyCode == c; }
bool Extended(const InstallRun& run, std::int16_t c) { return run.ExtendedKey && run.KeyCode == c; }

bool IsGoBackKey(const InstallRun& run) {
  return Extended(run, code::kCtrlLeft) || Plain(run, code::kBackspace) ||
         Extended(run, code::kShiftTab) || Extended(run, code::kUp);
}

void SetCursor(Machine& m, int x, int y) { m.screen.GotoXY(x, y); }

// Position (1-based) of the first fill character in the text, 0 when there is none.
int FirstFill(const std::string& text) {
  auto p = text.find(static_cast<char>(kInPlaceFill));
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

}  // namespace

void EditField(InstallRun& run, int x, int y, int w) {
  Machine& m = run.m;
  run.Aborted = false;
  run.GoBack = false;
  std::string typed;
  int n = 0;
  // The loop keeps n equal to the length of typed and c equal to x + n, the column of the next
  // character. FieldText keeps the old value until the field is accepted.
  int c = x;
  const std::string blank = Fill(kTypingFill, w);
  std::string shown = Padded(run.FieldText, kTypingFill, w);
  WriteAt(m, x, y, shown);
  SetCursor(m, x, y);

  for (;;) {
    ReadKeyCode(run);
    bool handled = false;
    if (Plain(run, code::kBackspace)) {
      handled = true;
      if (n > 0) {
        typed.pop_back();
        --n;
        --c;
        // With the last typed character gone, the old value is shown again, and Enter would now
        // accept it.
        if (n == 0) {
          WriteAt(m, x, y, shown);
          SetCursor(m, x, y);
        } else {
          WriteAt(m, c, y, Fill(kTypingFill, 1));
          SetCursor(m, c, y);
        }
        // Taken care of: the go-back test below must not see it.
        run.ExtendedKey = true;
      }
    }
    if (IsGoBackKey(run)) {
      WriteAt(m, x, y, Fill(kFinishedFill, w));
      SetCursor(m, x, y);
      // A left field gets its old value back over the underscores; a one-character field shows
      // just the underscore.
      if (w > 1) m.screen.Write(run.FieldText);
      run.GoBack = true;
    }
    if (Extended(run, code::kRight) && n == 0) {
      // KeyCode still holds the key that ended the in-place mode. Enter or Tab therefore accepts
      // this field in the test at the loop's end, while a go-back key only returns to typing, with
      // the value unchanged.
      EditInPlace(run, x, y, w);
      handled = true;
      typed.clear();
      run.GoBack = false;
      c = x;
      n = 0;
      shown = Padded(run.FieldText, kTypingFill, w);
      WriteAt(m, x, y, shown);
      SetCursor(m, x, y);
    } else if (IsPrintable(run) && n < w) {
      handled = true;
      if (n == 0) WriteAt(m, x, y, blank);
      WriteAt(m, c, y, std::string(1, run.KeyChar));
      ++n;
      typed += run.KeyChar;
      ++c;
    }
    if (run.KeyCode != code::kEnter && !handled && !run.Aborted && !run.GoBack) ShortBeep(run);
    if (run.KeyCode == code::kEnter || run.KeyCode == code::kTab || (w == 1 && n == 1) ||
        run.Aborted || run.GoBack)
      break;
  }

  if (!run.Aborted && w == 1 && n == 1) typed = UpperCaseText(typed);
  if (run.Aborted || run.GoBack) return;
  // Without typing, the value in FieldText stands, either the old one or the one EditInPlace left
  // there.
  if (n > 0) run.FieldText = typed;
  std::size_t lead = run.FieldText.find_first_not_of(' ');
  // Leading blanks are dropped: "  ORV" becomes "ORV", and a value of blanks alone becomes empty.
  run.FieldText.erase(0, lead == std::string::npos ? run.FieldText.size() : lead);
  WriteAt(m, x, y, Padded(run.FieldText, kFinishedFill, w));
}

void EditInPlace(InstallRun& run, int x, int y, int w) {
  Machine& m = run.m;
  const char fill = static_cast<char>(kInPlaceFill);
  int p = 1;
  // The text is kept exactly w characters long, with the fill behind the value: what deletes a
  // character appends a fill, and what inserts one drops the last. The cursor position p is
  // 1-based and stays within 1 to w, so w must be at least 1.
  std::string text = Padded(run.FieldText, kInPlaceFill, w);
  WriteAt(m, x, y, text);
  SetCursor(m, x, y);

  for (;;) {
    ReadKeyCode(run);
    bool handled = false;
    bool changed = false;
    const std::size_t at = static_cast<std::size_t>(p - 1);
    if (Extended(run, code::kCtrlLeft) || (Plain(run, code::kBackspace) && p == 1) ||
        Extended(run, code::kShiftTab) || Extended(run, code::kUp)) {
      run.GoBack = true;
      run.ExtendedKey = true;
    } else if (Plain(run, code::kBackspace)) {
      handled = changed = true;
      --p;
      text.erase(static_cast<std::size_t>(p - 1), 1);
      text += fill;
    } else if (Extended(run, code::kRight)) {
      handled = true;
      int f = FirstFill(text);
      // The cursor may go one place past the value but no further. For "ORV" in a field of 5 the
      // first fill is at 4, so Right moves from 3 to 4 and beeps at 4.
      if (p < w && (f == 0 || f > p)) {
        ++p;
      } else {
        ShortBeep(run);
      }
    } else if (Extended(run, code::kLeft)) {
      handled = true;
      if (p > 1) {
        --p;
      } else {
        ShortBeep(run);
      }
    } else if (Extended(run, code::kEnd)) {
      handled = true;
      int f = FirstFill(text);
      p = f == 0 ? w : f;
    } else if (Extended(run, code::kHome)) {
      handled = true;
      p = 1;
    } else if (Extended(run, code::kIns)) {
      handled = changed = true;
      // Room is made at the right end, so in a full field the last character is lost.
      text.pop_back();
      text.insert(at, 1, ' ');
    } else if (Extended(run, code::kDel)) {
      handled = changed = true;
      text.erase(at, 1);
      text += fill;
    } else if (IsPrintable(run)) {
      handled = changed = true;
      text[at] = run.KeyChar;
      // In the last column the cursor stays, and further characters overwrite that one.
      if (p < w) ++p;
    }
    if (changed) WriteAt(m, x, y, text);
    if (handled) SetCursor(m, x + p - 1, y);
    if (run.KeyCode != code::kEnter && !handled && !run.Aborted && !run.GoBack) ShortBeep(run);
    if (run.KeyCode == code::kEnter || run.KeyCode == code::kTab || run.Aborted || run.GoBack)
      break;
  }

  if (!run.Aborted && !run.GoBack) {
    int f = FirstFill(text);
    run.FieldText = f == 0 ? text : text.substr(0, static_cast<std::size_t>(f - 1));
  }
  // Going back here leaves only the in-place mode, not the field; the changes are dropped because
  // FieldText was not written.
  run.GoBack = false;
}

}  // namespace orv::install
