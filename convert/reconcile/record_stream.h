#pragma once
// Reads a file's records one after the other through a buffer of fixed size, so that a
// file of any length costs the same memory and is read once; or a run of its records
// only, so that a large file can be read in parts at the same time.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace orv::reconcile {

class RecordStream {
 public:
  static constexpr long kToTheEnd = -1;

  // The records from `first` on, `count` of them at most (kToTheEnd: all that follow).
  RecordStream(const std::filesystem::path& path, std::size_t record_size, long first = 0,
               long count = kToTheEnd);
  ~RecordStream();
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // 0, or the errno of a failed open or read.
  int Error() const { return error_; }
  std::uintmax_t Size() const { return size_; }
  // The next whole record, or nullptr at the end of the file (or of the run of records
  // asked for) or after a failed read.
  const std::uint8_t* Next();
  // The number of the record that Next gave last (record 0 is the file's first; before
  // the first Next, the one before `first`).
  long Number() const { return number_; }
  // At the end: the bytes behind the last whole record.
  std::size_t Trailing() const { return end_ - pos_; }

 private:
  std::FILE* file_ = nullptr;
  std::size_t record_size_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  long number_ = -1;
  std::uintmax_t unread_;  // the bytes of the run still to be read from the file
  bool at_end_ = false;
  int error_ = 0;
  std::uintmax_t size_ = 0;
};

}  // namespace orv::reconcile
