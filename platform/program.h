#pragma once
// The one way in and out of a program: the command line, the choice of console
// (terminal, or stream for piped input), the machine, and the single exit path that
// flushes and closes the files and restores the terminal on every kind of end.
#include <functional>
#include <string_view>

namespace orv {

class Machine;

// Thrown to end the program from deep inside (an impossible date in an old record);
// the exit path catches it.
struct ProgramEnd {
  int exit_code = 0;
};

struct ProgramInfo {
  std::string_view name;  // the installed name, for messages when argv[0] has none
  // A run that reads no key at all, with or without a terminal: the stream console
  // without input, its final screen on standard output.
  bool no_keys = false;
  int video_mode = 0;  // with no_keys: the display kind (0: from the settings)
};

// The command line goes to the program as its parameters, every word of it: the
// program's main has read its options (--help, --version, ...) with CommandLine before.
// Running out of memory ends the program as a failure: status 1, a line on standard
// error ("NAME: out of memory", with the program's note on what to do next), never a
// crash.
int RunProgram(int argc, char** argv, const ProgramInfo& info,
               const std::function<void(Machine&)>& body);

// A program's main outside RunProgram (the tools, convert's batch and restore): out of
// memory ends it with status 1 and "NAME: out of memory" on standard error (NAME from
// `program`, the program's path as called).
int RunMain(const char* program, const std::function<int()>& main_body);

}  // namespace orv
