/*
 * Reads and writes text a byte at a time over a RecordFile with one-byte records. Reading goes
 * through Peek, which holds one byte in peeked_ until ReadLn takes it, so Eof can look ahead
 * without losing anything. Opening and closing clear that byte and set the mode that Usable
 * checks.
 */
#include "platform/dos/text_file.h"

namespace orv {

namespace {
constexpr std::uint16_t kNotOpenForInput = 104;
constexpr std::uint16_t kNotOpenForOutput = 105;
constexpr int kCtrlZ = 0x1A;
}  // namespace

TextFile::TextFile(Dos& dos) : dos_(dos), file_(dos) {}

void TextFile::Assign(std::string_view name) { file_.Assign(name); }

void TextFile::Reset() {
  if (dos_.PendingResult() != 0) return;
  file_.ResetForReading(1);
  peeked_ = -1;
  mode_ = file_.IsOpen() ? Mode::kInput : Mode::kClosed;
}

void TextFile::Rewrite() {
  if (dos_.PendingResult() != 0) return;
  file_.Rewrite(1);
  peeked_ = -1;
  mode_ = file_.IsOpen() ? Mode::kOutput : Mode::kClosed;
}

bool TextFile::Usable(Mode wanted) {
  if (dos_.PendingResult() != 0) return false;
  if (mode_ == wanted) return true;
  // A closed file gives 103, reading one open for output 104, and writing one open for input 105.
  dos_.SetPending(mode_ == Mode::kClosed   ? doserr::kFileNotOpen
                  : wanted == Mode::kInput ? kNotOpenForInput
                                           : kNotOpenForOutput);
  return false;
}

int TextFile::Peek() {
  if (peeked_ >= 0) return peeked_;
  if (dos_.PendingResult() != 0 || file_.Eof()) return -1;
  std::uint8_t b = 0;
  file_.Read(&b);
  if (dos_.PendingResult() != 0) return -1;
  peeked_ = b;
  return peeked_;
}

std::string TextFile::ReadLn() {
  std::string line;
  if (!Usable(Mode::kInput)) return line;
  for (;;) {
    int c = Peek();
    if (c < 0 || c == kCtrlZ) break;  // Ctrl-Z stays: the file ends there
    // Clearing peeked_ is what takes the byte; the break above skips this, so later reads come
    // back empty and Eof stays true.
    peeked_ = -1;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  // The bytes "ab\r\n" give "ab"; the CR is dropped also when the file ends without an LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void TextFile::Write(std::string_view text) {
  if (!Usable(Mode::kOutput)) return;
  for (char c : text) {
    file_.Write(&c);
    if (dos_.PendingResult() != 0) return;
  }
}

void TextFile::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

bool TextFile::Eof() {
  if (dos_.PendingResult() != 0 || mode_ != Mode::kInput) return true;
  int c = Peek();
  return c < 0 || c == kCtrlZ;
}

void TextFile::Close() {
  if (dos_.PendingResult() != 0) return;
  file_.Close();
  mode_ = Mode::kClosed;
  peeked_ = -1;
}

}  // namespace orv
