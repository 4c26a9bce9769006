#pragma once
// convert --batch: every data set under the paths given, each converted by a run of
// its own (convert --set NAME with the answer options, in the set's directory), N at a
// time, with its progress, a table at the end and, when asked for, a summary in JSON.
// A set converted before is not run again, so a batch that was fixed up is re-run
// as it stands and converts only what is left. A dry run does the same in copies of
// the sets and changes nothing.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv::batch {

enum class ProgressKind {
  kAuto,  // a bar when `out` is a terminal, else plain lines
  kBar,
  kLines,
};

struct BatchOptions {
  std::vector<std::filesystem::path> paths;  // folders to look through, subfolders too
  int jobs = 0;                              // sets converted at a time; 0: one per processor
  // The options every set's run gets after --set NAME, each as one word
  // ("--vendor-numbers=keep"): the answers and the display.
  std::vector<std::string> set_options;
  std::optional<std::filesystem::path> summary_json;  // where to write the summary
  std::string program_name = "convert";              // as invoked: messages, and each run's argv[0]
  std::filesystem::path program = "/proc/self/exe";  // what converts each set
  ProgressKind progress = ProgressKind::kAuto;
  // Each set converted as `convert --set NAME --dry-run` converts it, in a copy: the
  // directories under the paths stay exactly as they are, and the results are what
  // the batch would give.
  bool dry_run = false;
};

// The whole batch: messages of the batch itself go to `err` as one line each, the
// progress and the table to `out`. Returns 0 when every set is converted (or was
// before) and no check fails to balance, 1 otherwise, 2 for bad arguments (a path
// that is no folder, a summary that cannot be written there, no set found) with
// nothing run (a dry run also when it has no temporary folder), and 128 + n when signal
// n stopped the batch.
int RunBatch(const BatchOptions& options, std::FILE* out, std::FILE* err);

}  // namespace orv::batch
