#pragma once
// The signals that ask a program to end (SIGINT, SIGTERM, SIGHUP) do not end it on
// the spot: they are noted, and the program ends at the next safe point (before a
// file operation, while waiting for a key) through the one exit path, with the
// terminal restored and the status 128 + the signal's number.
namespace orv {

// Installs the handlers; ending signals that the caller's parent set to be ignored
// stay ignored.
void InstallStopSignals();
// The signal asked for, or 0.
int StopSignal();
// At a safe point: ends the program (ProgramEnd) when a stop was asked for (status
// 128 + the signal), or when memory ran short (status 1, not done).
void StopIfAsked();
// Forgets a stop asked for (tests).
void ClearStopSignal();

// Running out of memory ends the program the same way, at its next safe point. A reserve
// of memory is kept from the start; when an allocation fails, the reserve is given back
// so that the allocation, and the work up to the next safe point, can go on (a failure
// inside a library routine that cannot report it would end the program on the spot).
// Once the reserve is spent, an allocation that fails throws std::bad_alloc, which the
// exit path takes as the same end.
void KeepMemoryReserve();
// Whether an allocation has failed since the start.
bool MemoryRanShort();
// Forgets that memory ran short and keeps a reserve again (tests).
void ClearMemoryShortage();

// While one lives, memory that ran short does not end the program at a safe point:
// the code that holds it says so itself (the loaders of the in-memory tables, which
// show that more memory is needed). The next safe point after it ends the program.
class MemoryShortageShownHere {
 public:
  MemoryShortageShownHere();
  ~MemoryShortageShownHere();
  MemoryShortageShownHere(const MemoryShortageShownHere&) = delete;
  MemoryShortageShownHere& operator=(const MemoryShortageShownHere&) = delete;
};

}  // namespace orv
