#pragma once
// Writes of a record file's full windows made by a thread of their own (see
// Dos::SetWriteBehind): a converter writing a large new file record by record then goes
// on filling the next window while the file system takes the last one, which costs it
// about as long as the filling (the pages the file grows by are found, reserved and
// copied into). The writes are made in the order they were handed over; a record file
// waits for its own before it reads its file, flushes the rest of its buffer or is
// closed, so that every write is in the host file at the DOS close as before, and a
// write that failed is the result of that operation.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace orv {

class WriteBehind {
 public:
  WriteBehind() = default;
  ~WriteBehind() { End(); }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Hands over bytes [from, from + count) of `window` to be written at byte `at` of the
  // open host file `fd`, and gives back in *window a buffer for the next window (its
  // room kept from a window written before, where there is one). Waits while a few
  // windows are waiting already. The errno of an earlier write to `fd` that failed, or
  // 0; written here and now where no thread can be had.
  int Hand(int fd, std::vector<std::uint8_t>* window, std::size_t from, std::size_t count,
           std::uint64_t at);
  // Waits until every window handed over is written; the errno of the first write to
  // `fd` that failed since the last look, or 0.
  int Wait(int fd);
  // Waits for every write and ends the thread.
  void End();

 private:
  struct Job {
    int fd;
    std::vector<std::uint8_t> window;
    std::size_t from, count;
    std::uint64_t at;
  };
  static constexpr std::size_t kWaitingAtMost = 2;
  static int Write(const Job& job);
  void Loop();
  int TakeError(int fd);  // with mu_

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;                          // with mu_: handed over, not yet written
  bool writing_ = false;                          // with mu_: the thread has a job in hand
  bool ending_ = false;                           // with mu_
  std::map<int, int> errors_;                     // with mu_: a failed write's errno by file
  std::vector<std::vector<std::uint8_t>> rooms_;  // with mu_: written windows' buffers
  std::thread thread_;
};

}  // namespace orv
