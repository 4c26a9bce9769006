#pragma once
// Running an archive program so that it can never wait on the user: it starts in a
// session of its own, without a controlling terminal (a program that opens the
// terminal itself to ask for a password gets none), with its standard input from
// /dev/null and its output and errors into a pipe that is read while it runs, so that
// what it says reaches the screen as it comes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace orv::install {

// Bounds on what a child may write, for an archive whose directory states what it holds.
struct ChildLimits {
  // The largest file it may write (its RLIMIT_FSIZE): a write past it fails (or the
  // signal SIGXFSZ ends the child). Set as soon as the child has started, while it is
  // still loading and reading the archive, before it writes a file.
  std::optional<std::uint64_t> file_size;
  // Asked while the child runs (about every 20 ms); false stops it and what it started.
  std::function<bool()> within;
};

struct ArchiveChild {
  bool started = false;
  bool stopped = false;         // ended early because it went past its limits
  std::uint16_t dos_error = 0;  // why it did not start (DOS error of the exec service)
  int exit_code = 0;            // 128 + n when a signal n ended it
  std::string output;           // what it wrote to its standard output
  std::string errors;           // what it wrote to its standard error
};

// Starts the host program (a name without "/" is looked up along the machine's PATH)
// with the argument words in the host directory `cwd` and waits for it. `on_line` gets
// each line of its output and of its errors (with its line end) as soon as the line is
// complete, and what is left at the end; the screen is refreshed meanwhile. The child
// gets the machine's environment.
ArchiveChild RunArchiveProgram(Machine& m, const std::string& program,
                               const std::vector<std::string>& args,
                               const std::filesystem::path& cwd,
                               const std::function<void(std::string_view)>& on_line = {},
                               const ChildLimits& limits = {});

}  // namespace orv::install
