#pragma once
// Starting a child program and waiting for it, as the DOS exec service does: the DOS
// shell of the product and the archive programs of the installer run this way.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/child_process.h"

namespace orv {

class Machine;

struct ChildResult {
  bool started = false;
  std::uint16_t dos_error = 0;
  int exit_code = 0;
  std::string output;
};

// Starts a host program directly (no shell involved), with the given argument words,
// in the host directory cwd, and waits until it ends.
//
// capture=true: stdin from /dev/null, stdout and stderr collected into `output`.
// capture=false: the child uses the terminal; the console is suspended around it and
// resumed afterwards with the screen as it was, and the program ignores Ctrl-C and
// Ctrl-\ meanwhile (they are the child's).
//
// A program name without a slash is looked up along the machine's PATH (empty entries
// are skipped; no PATH means /usr/local/bin:/usr/bin:/bin); a name with a slash is
// taken as it is. The child gets the machine's environment.
//
// A program that cannot be started gives started=false and a DOS error code: 2 not
// found, 3 path not found (cwd or the program's directory missing), 5 access denied,
// 8 not enough memory, 10 environment too large, 11 not a program. A child ended by a
// signal gives exit code 128 + the signal number.
// The DOS error of the exec service for a host error that kept a program from starting.
std::uint16_t DosErrorOfStart(int host_error);

// What a child program of the machine starts as: the program file found for `program`,
// its argument words after the name it was called by, the host directory `cwd` and the
// machine's environment; where its input and output go is the caller's to say.
host::ChildPlan ChildPlanFor(const Machine& m, const std::filesystem::path& file,
                             const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& cwd);

ChildResult RunChild(Machine& m, const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd, bool capture);

// As RunChild with capture=false; once the terminal is handed over, and when standard
// output is a terminal, `note` is written on it first, so that the user reads it above
// what the child shows (the screen of the program is gone from the terminal meanwhile).
ChildResult RunChildOnTerminal(Machine& m, const std::string& program,
                               const std::vector<std::string>& args,
                               const std::filesystem::path& cwd, std::string_view note);

}  // namespace orv
