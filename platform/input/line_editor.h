#pragma once
// The one-line input field and the one-key yes/no question.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/input/keys.h"

namespace orv {

class Machine;

// Options of the line editor that the product may change (its start-up routine does).
struct EditorOptions {
  bool insert_mode = true;        // typing inserts (Ins switches to overwriting)
  bool cursor_at_start = false;   // the cursor starts on the first character, not after the text
  bool f10_accepts = false;       // F10 ends the input as Enter does
  bool answer_marker = false;     // one-key questions show "_" in the answer position
  bool echo_answer = true;        // one-key questions echo the key typed
  // The key reader the editor calls; empty means the machine's own.
  std::function<KeyCode()> read_key;
};

struct LineEditResult {
  std::string text;  // leading and trailing blanks removed
  bool escaped = false;
};

// Edits a field of `width` characters at row, col (after the prompt, which is written
// at the given position first in prompt_attr); the field is shown in field_attr.
// Left, Right, Home, End, Backspace, Del, Ins, Ctrl-Left/Right edit; Enter accepts;
// Esc gives up and leaves the text as it was. The cursor is put back where it was.
LineEditResult EditLine(Machine& m, std::string_view prompt, int row, int col, std::uint8_t prompt_attr,
                        std::uint8_t field_attr, int width, std::string_view initial);

// Asks `question` at row, col in attr, followed by "[", the default letter and "]:"
// when the default is Y or N. Y or N in either case answer; Enter, Esc and F10 give
// the default. True for yes.
bool AskYesNoPrompt(Machine& m, std::string_view question, int row, int col, std::uint8_t attr,
                    char default_answer);

}  // namespace orv
