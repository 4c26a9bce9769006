#pragma once
// The processes of a batch: one per set, at most N at a time, the sets of one
// directory one after the other (they share the directory's marker file and tax
// tables, and its lock lets one conversion run there at a time). Each child's standard
// output and standard error are collected; its input is given in full at the start.
//
// A stop asked for by a signal (SIGINT, SIGTERM, SIGHUP) starts no further child,
// passes the signal on to the children running, and waits for them: each ends at its
// next safe point and leaves its set for the next run to put back.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orv::batch {

struct ChildCommand {
  std::filesystem::path program;                         // the file run
  std::vector<std::string> argv;                         // argv[0]: the name it is called by
  std::filesystem::path directory;                       // its working directory
  std::string input;                                     // its standard input ("" : /dev/null)
  std::vector<std::pair<std::string, std::string>> env;  // settings added to the environment
};

struct ChildEnd {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;  // its standard output
  std::string err;  // its standard error
  double seconds = 0;
};

struct ChildRunner {
  // The sets in chains that run one after the other (one chain per directory); the
  // chains run side by side, `jobs` processes at a time.
  std::vector<std::vector<std::size_t>> chains;
  int jobs = 1;
  std::function<ChildCommand(std::size_t)> command;
  std::function<void(std::size_t, const ChildEnd&)> ended;
  // Called a few times a second while children run, for a progress display.
  std::function<void()> tick;

  // Runs them all; returns 0, or the stop signal when a stop was asked for (the sets
  // not started are then left out of `ended`).
  int Run();
};

}  // namespace orv::batch
