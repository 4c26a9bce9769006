/*
 * Gathers output in memory and hands it to a sink in pieces, either from a string that makers
 * append to or through a stream buffer. Both classes keep the first error the sink gives and do
 * not call it again after that. Finish() must come last, since it hands on the final partial
 * piece.
 */
#include "convert/reconcile/form_text.h"

#include <cerrno>

namespace orv::reconcile {

// The sink holds a reference, so the stream must outlive it.
FormSink StreamSink(std::ostream& out) {
  return [&out](std::string_view bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : EIO;
  };
}

FormText::FormText(FormSink sink) : sink_(std::move(sink)) {
  // A piece and the longest line after it, never grown on the way.
  text_.reserve(2 * kFormPiece);
}

void FormText::Hand() {
  // After a failure the rest is not written, but the form is still made to its end.
  if (error_ == 0) error_ = sink_(text_);
  text_.clear();
}

int FormText::Finish() {
  // Without a sink the text stays in place for Take().
  if (sink_ && !text_.empty()) Hand();
  return error_;
}

FormStreamBuf::FormStreamBuf(FormSink sink) : sink_(std::move(sink)), buffer_(kFormPiece, '\0') {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool FormStreamBuf::Hand() {
  const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
  if (n > 0 && error_ == 0) error_ = sink_(std::string_view(pbase(), n));
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

FormStreamBuf::int_type FormStreamBuf::overflow(int_type c) {
  if (!Hand()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize FormStreamBuf::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    // Hand() empties the buffer, so there is room again: 100000 bytes into an empty buffer go in
    // as 65536, then 34464.
    if (pptr() == epptr() && !Hand()) break;
    const std::streamsize room = epptr() - pptr();
    const std::streamsize part = n - done < room ? n - done : room;
    traits_type::copy(pptr(), s + done, static_cast<std::size_t>(part));
    pbump(static_cast<int>(part));
    done += part;
  }
  return done;
}

int FormStreamBuf::sync() { return Hand() ? 0 : -1; }

int FormStreamBuf::Finish() {
  Hand();
  return error_;
}

}  // namespace orv::reconcile
