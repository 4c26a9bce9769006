#include "platform/stop_signal.h"

#include <csignal>

#include "platform/program.h"

namespace orv {

namespace {

// The one piece of process-wide state: a signal handler can reach nothing else.
volatile std::sig_atomic_t g_stop_signal = 0;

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
}

void ClearStopSignal() { g_stop_signal = 0; }

}  // namespace orv
