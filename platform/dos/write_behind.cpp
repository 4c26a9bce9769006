#include "platform/dos/write_behind.h"

#include <system_error>
#include <utility>

#include "platform/dos/host_files.h"

namespace orv {

int WriteBehind::Write(const Job& job) {
  return host::WriteAllAt(job.fd, job.window.data() + job.from, job.count, job.at);
}

int WriteBehind::TakeError(int fd) {
  const auto it = errors_.find(fd);
  if (it == errors_.end()) return 0;
  const int e = it->second;
  errors_.erase(it);
  return e;
}

int WriteBehind::Hand(int fd, std::vector<std::uint8_t>* window, std::size_t from,
                      std::size_t count, std::uint64_t at) {
  Job job{fd, std::move(*window), from, count, at};
  window->clear();
  std::unique_lock lock(mu_);
  if (!thread_.joinable() && !ending_) {
    try {
      const host::OutsideSignalsBlocked blocked;
      thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
      // No thread to be had: written here and now.
    }
  }
  if (!thread_.joinable()) {
    lock.unlock();
    const int e = Write(job);
    *window = std::move(job.window);
    window->clear();
    return e;
  }
  cv_.wait(lock, [this] { return jobs_.size() < kWaitingAtMost; });
  jobs_.push_back(std::move(job));
  if (!rooms_.empty()) {
    *window = std::move(rooms_.back());
    rooms_.pop_back();
  }
  const int e = TakeError(fd);
  lock.unlock();
  cv_.notify_all();
  return e;
}

int WriteBehind::Wait(int fd) {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return jobs_.empty() && !writing_; });
  return TakeError(fd);
}

void WriteBehind::Loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return !jobs_.empty() || ending_; });
    if (jobs_.empty()) return;  // ending, and nothing left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    writing_ = true;
    // After a window of a file that could not be written, the file's later ones are not
    // written either: its failure stands, and nothing lands beyond the bytes missing.
    const bool failed_before = errors_.count(job.fd) != 0;
    lock.unlock();
    const int e = failed_before ? 0 : Write(job);
    lock.lock();
    writing_ = false;
    if (e != 0) errors_.emplace(job.fd, e);  // the first failure of the file is kept
    job.window.clear();
    if (rooms_.size() < kWaitingAtMost) rooms_.push_back(std::move(job.window));
    cv_.notify_all();
  }
}

void WriteBehind::End() {
  {
    const std::lock_guard lock(mu_);
    ending_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  const std::lock_guard lock(mu_);
  ending_ = false;  // a later hand-over starts the thread again
  errors_.clear();
}

}  // namespace orv
