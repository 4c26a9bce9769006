/*
 * Asks libc and the Linux kernel about this process and changes a few of its settings, giving a
 * failed query a plain value such as 0, "?" or -1. OwnFileTable acts on the calling thread alone,
 * KeepMemoryLean on the allocator of the whole process.
 */
#include "platform/host/process.h"

#include <malloc.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

namespace orv::host {

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

int TerminalColumns(std::FILE* stream) {
  winsize ws{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &ws) == 0) return ws.ws_col;
  return 0;
}

std::string SignalName(int n) {
  const char* name = ::strsignal(n);
  return name ? name : "?";
}

int ChangeDirectory(const std::filesystem::path& dir) {
  return ::chdir(dir.c_str()) == 0 ? 0 : errno;
}

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm;
}

void KeepMemoryLean() {
  // Setting the bound also keeps the allocator's bound for trimming at its default.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  ::mallopt(M_ARENA_MAX, 4);
}

bool OwnFileTable() {
  // Gives this thread a copy of the table, and has to succeed before the closing: on a shared
  // table close_range would close the other threads' files.
  if (::unshare(CLONE_FILES) != 0) return false;
  ::close_range(3, ~0U, 0);
  return true;
}

int ProcessorCount() {
  // Counts the processors in the affinity mask: pinned to 2 of 16, this gives 2.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

long OpenFileLimit() {
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return -1;
  return rl.rlim_cur > static_cast<rlim_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(rl.rlim_cur);
}

}  // namespace orv::host
