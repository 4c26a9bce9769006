#pragma once
// The DOS shell of Alt-D: the command interpreter runs over a cleared screen until the
// user types EXIT; then the screen comes back as it was.
#include <string>

#include "common/runtime.h"

namespace orv {

// The note shown above the command interpreter.
inline constexpr char kShellNote[] = "NOTE: Type \"EXIT\" to return to Orvanta.";

// The command interpreter to start: the program that COMSPEC names; on this platform
// COMSPEC is usually unset, so SHELL, then /bin/sh.
std::string CommandInterpreter(const Machine& m);

// Starts the command interpreter in the current directory and waits until it ends.
// One that cannot be started returns at once. The note's "EXIT" works as written in sh
// and bash: for the time the shell runs, a start-up file in a temporary directory reads
// the user's own (ENV, or ~/.bashrc) and then defines EXIT as exit; it is named to the
// shell through ENV, and to bash, which reads ENV only when started as sh, with
// --rcfile, the one argument the interpreter gets. The user's own files are not changed.
void DosShell(Runtime& rt);

}  // namespace orv
