#pragma once
// DOS text files: lines ended by CR LF, read and written through a buffer, on the
// same pending-result rules as record files (while a result is pending, operations
// do nothing and leave it as it is; an end-of-file test then answers "at end").
//
// A line is read whole, however long it is. The end of a line is LF, with a CR just
// before it dropped; a CR elsewhere belongs to the line. Ctrl-Z marks the end of the
// file, as DOS text files have it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace orv {

class TextFile {
 public:
  explicit TextFile(Dos& dos);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(std::string_view name);  // cut to 79 characters
  void Reset();                        // open an existing file for reading
  void Rewrite();                      // create for writing, truncating an existing file
  // The next line without its line end; empty when nothing could be read.
  std::string ReadLn();
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});
  // At the end of the file or at a Ctrl-Z; also when the file is not open for
  // reading or a result is pending.
  bool Eof();
  void Close();

  bool IsOpen() const { return mode_ != Mode::kClosed; }
  const std::string& Name() const { return file_.Name(); }

 private:
  enum class Mode { kClosed, kInput, kOutput };
  // The next byte without taking it; -1 at the end of the file or after a failed read.
  int Peek();
  bool Usable(Mode wanted);

  Dos& dos_;
  RecordFile file_;  // one-byte records: buffered bytes with the DOS layer's rules
  Mode mode_ = Mode::kClosed;
  int peeked_ = -1;
};

}  // namespace orv
