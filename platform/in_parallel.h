#pragma once
// Work shared out over a few threads: the reconciliation's files, the backup's hashes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace orv {

// Runs job(0) ... job(n - 1), each once, on a few threads at a time (at most
// `most_threads`, and no more than the processors; in this thread alone when no other
// can be started, for want of threads or of memory). The threads it starts keep the
// signals from outside blocked, so that those reach the program's main thread. An
// exception of a job is thrown here after all of them have ended.
void InParallel(std::size_t n, const std::function<void(std::size_t)>& job,
                unsigned most_threads = 8);

// The threads worth starting for work that reads or writes `bytes`: one (this thread
// alone) for the few files of a small set, where starting threads costs more than
// they save; one more for each kBytesAThread, up to `most`.
inline constexpr std::uint64_t kBytesAThread = 4 << 20;
inline unsigned ThreadsFor(std::uint64_t bytes, unsigned most = 8) {
  const std::uint64_t n = 1 + bytes / kBytesAThread;
  return static_cast<unsigned>(n < most ? n : most);
}

// The threads worth starting to flush `files` files to the disk: a flush waits on the
// disk, not on the processor, and the file system takes flushes made at the same time
// together, so a few at once take little longer than one (eighteen small files: 3.2 ms
// one after the other, 1.2 ms six at a time).
inline constexpr unsigned kFlushesAtOnce = 6;
inline unsigned ThreadsForFlushes(std::size_t files) {
  return static_cast<unsigned>(std::clamp<std::size_t>(files, 1, kFlushesAtOnce));
}

}  // namespace orv
