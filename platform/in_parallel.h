#pragma once
// Work shared out over a few threads: the reconciliation's files, the backup's hashes.
#include <cstddef>
#include <functional>

namespace orv {

// Runs job(0) ... job(n - 1), each once, on a few threads at a time (at most
// `most_threads`, and no more than the processors; in this thread alone when no other
// can be started, for want of threads or of memory). The threads it starts keep the
// signals from outside blocked, so that those reach the program's main thread. An
// exception of a job is thrown here after all of them have ended.
void InParallel(std::size_t n, const std::function<void(std::size_t)>& job,
                unsigned most_threads = 8);

}  // namespace orv
