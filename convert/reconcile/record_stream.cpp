#include "convert/reconcile/record_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/host/files.h"

namespace orv::reconcile {

namespace {
// Small, so that the many streams read at the same time at the end of a run (up to 16
// parts of the large new files) keep the program's memory what it is without them.
constexpr std::size_t kBufferBytes = 64 * 1024;
}  // namespace

RecordStream::RecordStream(const std::filesystem::path& path, std::size_t record_size, long first,
                           long count)
    : record_size_(record_size),
      number_(first - 1),
      unread_(count == kToTheEnd ? std::numeric_limits<std::uintmax_t>::max()
                                 : static_cast<std::uintmax_t>(count) * record_size) {
  // One look at the file tells both what it is and its size.
  const host::PathStatus st = host::StatusOf(path, true);
  if (st.kind != host::PathKind::kFile) {
    error_ = st.error != 0 ? st.error : ENOENT;
    return;
  }
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    error_ = errno;
    return;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);  // the records are read into our own buffer
  size_ = st.size;
  if (first > 0 &&
      std::fseek(file_, static_cast<long>(static_cast<std::uintmax_t>(first) * record_size_),
                 SEEK_SET) != 0) {
    error_ = errno ? errno : EIO;
    return;
  }
  // A run shorter than the buffer needs no more than its own bytes.
  const std::size_t records =
      std::max<std::size_t>(1, std::min<std::uintmax_t>(kBufferBytes, unread_) / record_size_);
  buffer_.resize(records * record_size_);
}

RecordStream::~RecordStream() {
  if (file_) std::fclose(file_);
}

const std::uint8_t* RecordStream::Next() {
  if (!file_ || error_) return nullptr;
  if (end_ - pos_ < record_size_ && !at_end_) {
    // Keep the part of a record left at the end of the buffer, then fill the rest.
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    while (end_ < buffer_.size()) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uintmax_t>(buffer_.size() - end_, unread_));
      const std::size_t n = want == 0 ? 0 : std::fread(buffer_.data() + end_, 1, want, file_);
      end_ += n;
      unread_ -= n;
      if (n == 0) {
        if (want != 0 && std::ferror(file_)) error_ = errno ? errno : EIO;
        at_end_ = true;
        break;
      }
    }
  }
  if (error_ || end_ - pos_ < record_size_) return nullptr;
  const std::uint8_t* r = buffer_.data() + pos_;
  pos_ += record_size_;
  ++number_;
  return r;
}

}  // namespace orv::reconcile
