#pragma once
// Keys from a byte stream (piped standard input). A newline (or CR, or CR LF) is
// Enter, byte 1B is Esc, 08 and 7F are Backspace, UTF-8 letters become their
// code-page-437 characters, and extended keys are written in braces:
//   {Esc} {Enter} {Tab} {Shift-Tab} {Backspace} {Up} {Down} {Left} {Right} {Home} {End}
//   {PgUp} {PgDn} {Ins} {Del} {F1} .. {F10} {Ctrl-Left} {Ctrl-Right} {Ctrl-Home}
//   {Ctrl-End} {Ctrl-C} {Alt-A} .. {Alt-Z} {Alt-0} .. {Alt-9} {Mouse}
// Names are case-insensitive; "{{" is a literal "{"; a brace group that names no key
// is taken as the characters it consists of.
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/keys.h"

namespace orv {

class StreamKeyDecoder {
 public:
  // Decodes what it can of `bytes`; an unfinished brace group or CR or UTF-8
  // sequence waits for the next call.
  std::vector<KeyCode> Feed(std::string_view bytes);
  // The end of the input: whatever is left is taken as it stands.
  std::vector<KeyCode> Finish();

 private:
  void Decode(bool at_end, std::vector<KeyCode>& out);
  std::string pending_;
};

// The key a brace name stands for; key::kNone when it names none.
KeyCode KeyOfName(std::string_view name);

}  // namespace orv
