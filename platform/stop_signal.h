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
// At a safe point: ends the program (ProgramEnd) when a stop was asked for.
void StopIfAsked();
// Forgets a stop asked for (tests).
void ClearStopSignal();

}  // namespace orv
