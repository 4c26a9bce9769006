#pragma once
// A form of the report made a piece at a time into where it goes (a file, a stream), so
// that a report of any size takes no more memory than a piece of it.
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace orv::reconcile {

// Where the bytes of a form go as they are made: 0, or the errno of a failed write.
using FormSink = std::function<int(std::string_view)>;

// The piece a form is handed to its sink in.
inline constexpr std::size_t kFormPiece = 64 << 10;

// A sink into an output stream (EIO once the stream has failed).
FormSink StreamSink(std::ostream& out);

// The text of a form as it is made. The makers append to text() and call Spill() between
// lines, which hands the text to the sink once it holds a piece's worth. Without a sink
// the whole form stays in the text, to be taken at the end.
class FormText {
 public:
  FormText() = default;
  explicit FormText(FormSink sink);
  std::string& text() { return text_; }
  void Spill() {
    if (sink_ && text_.size() >= kFormPiece) Hand();
  }
  // Hands on what is left: 0, or the first errno the sink gave.
  int Finish();
  std::string Take() { return std::move(text_); }

 private:
  void Hand();
  FormSink sink_;
  std::string text_;
  int error_ = 0;
};

// The same for a form written through an output stream: a stream buffer that hands its
// bytes to the sink a piece at a time.
class FormStreamBuf : public std::streambuf {
 public:
  explicit FormStreamBuf(FormSink sink);
  // Hands on what is left: 0, or the first errno the sink gave.
  int Finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool Hand();
  FormSink sink_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace orv::reconcile
