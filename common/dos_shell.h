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

// Starts the command interpreter with an empty command line in the current directory
// and waits until it ends. One that cannot be started returns at once.
void DosShell(Runtime& rt);

}  // namespace orv
