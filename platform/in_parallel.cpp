/*
 * Hands out job numbers from one shared atomic counter to the calling thread and the helpers it
 * starts, so a thread with short jobs takes more of them. A job that throws does not stop the
 * rest. The helpers hold references to this call's locals, so they are joined before it returns or
 * rethrows.
 */
#include "platform/in_parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dos/host_files.h"

namespace orv {

void InParallel(std::size_t n, const std::function<void(std::size_t)>& job, unsigned most_threads) {
  // With 16 processors, a limit of 8 and n = 3 this gives 3; n = 0 gives 0, and the single-thread
  // path then runs no job.
  const std::size_t workers = std::min<std::size_t>(
      n, std::clamp(std::thread::hardware_concurrency(), 1u, std::max(most_threads, 1u)));
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto work = [&] {
    for (std::size_t i; (i = next++) < n;) {
      try {
        job(i);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failure_lock);
        // The first exception caught is kept and later ones are dropped.
        if (!failure) failure = std::current_exception();
      }
    }
  };
  if (workers <= 1) {
    work();
    if (failure) std::rethrow_exception(failure);
    return;
  }
  std::vector<std::thread> threads;
  {
    const host::OutsideSignalsBlocked blocked;  // inherited by the threads started here
    for (std::size_t w = 1; w < workers; ++w) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // the threads started so far and this one do the work
      } catch (const std::bad_alloc&) {
        break;  // no memory for another thread: the same
      }
    }
  }
  work();
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace orv
