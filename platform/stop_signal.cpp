#include "platform/stop_signal.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <new>

#include "platform/program.h"

namespace orv {

namespace {

// A signal handler can reach nothing else.
volatile std::sig_atomic_t g_stop_signal = 0;

// The memory given back when an allocation fails (any thread may fail one), and
// whether that has happened. Enough for the work up to the next safe point: a record
// converted, a file's name and buffer.
constexpr std::size_t kMemoryReserve = std::size_t{1} << 20;
std::atomic<void*> g_memory_reserve{nullptr};
std::atomic<bool> g_memory_short{false};
int g_shortage_shown_here = 0;  // the main thread's

void OnAllocationFailed() {
  g_memory_short = true;
  if (void* reserve = g_memory_reserve.exchange(nullptr)) {
    std::free(reserve);
    return;  // the allocation is tried again
  }
  throw std::bad_alloc();
}

void OnStop(int sig) {
  if (g_stop_signal == 0) g_stop_signal = sig;
}

}  // namespace

void InstallStopSignals() {
  // A file that grows past the process's file-size limit is a failed write (reported
  // like a full disk), not the end of the program.
  ::signal(SIGXFSZ, SIG_IGN);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a read that waits for input returns, and the stop is seen
    ::sigaction(sig, &sa, nullptr);
  }
}

int StopSignal() { return g_stop_signal; }

void StopIfAsked() {
  if (g_stop_signal != 0) throw ProgramEnd{128 + g_stop_signal};
  if (g_memory_short && g_shortage_shown_here == 0) throw ProgramEnd{1};
}

void ClearStopSignal() { g_stop_signal = 0; }

void KeepMemoryReserve() {
  if (g_memory_reserve.load() == nullptr) {
    void* fresh = std::malloc(kMemoryReserve);
    void* none = nullptr;
    if (fresh && !g_memory_reserve.compare_exchange_strong(none, fresh)) std::free(fresh);
  }
  std::set_new_handler(OnAllocationFailed);
}

bool MemoryRanShort() { return g_memory_short; }

void ClearMemoryShortage() {
  g_memory_short = false;
  KeepMemoryReserve();
}

MemoryShortageShownHere::MemoryShortageShownHere() { ++g_shortage_shown_here; }
MemoryShortageShownHere::~MemoryShortageShownHere() { --g_shortage_shown_here; }

}  // namespace orv
