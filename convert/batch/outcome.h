#pragma once
// What became of each set of a batch, as the table at the end shows it and as the
// summary in JSON gives it to programs:
//   {"sets": [{"name", "directory", "result", "balanced", "seconds", "message"}, ...],
//    "dry_run": false}
// A dry run's results are those of the sets converted in copies ("dry_run": true).
// Names follow the rule of common/json_text.h: a name or directory that is not UTF-8
// also gets "name_bytes" or "directory_bytes" with its exact bytes in hexadecimal.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::batch {

// kUnreadable is a folder under the paths that could not be read, a row of its own
// without a set's name (null in the summary), counted as failed: the sets in it were
// not converted.
enum class Result { kConverted, kAlreadyConverted, kRefused, kFailed, kUnreadable };

// "converted", "already-converted", "refused", "failed", "unreadable": the words of the
// summary.
std::string_view ResultWord(Result r);
// The same for people: "already converted".
std::string_view ResultText(Result r);

struct SetOutcome {
  std::string name;
  std::filesystem::path directory;
  Result result = Result::kFailed;
  // Whether the set's checks balance: its report's word, or nothing without a report.
  std::optional<bool> balanced;
  double seconds = 0;   // the run's time (0 for a set that did not run)
  std::string message;  // the run's error lines, or its report's line, or why it did not run
};

// The message of a set that a stop left unstarted.
inline constexpr std::string_view kNotStarted = "not started: the batch was stopped";

// A set that needs nothing more: converted or converted before, and no report says
// that a check does not balance.
bool Settled(const SetOutcome& s);

// The table: set, directory, result, checks balanced, time; the counts of each result
// (and that nothing was changed, after a dry run); then the messages of the sets that
// were not converted.
void PrintTable(const std::vector<SetOutcome>& sets, bool dry_run, std::FILE* out);

// The line under the counts after a dry run.
inline constexpr std::string_view kDryRunLine =
    "Dry run: nothing in these directories was changed.";

std::string SummaryJson(const std::vector<SetOutcome>& sets, bool dry_run);

// "1.2 s", "3:05" (minutes and seconds), "1:02:05".
std::string FormatSeconds(double seconds);

}  // namespace orv::batch
