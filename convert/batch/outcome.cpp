/*
 * Turns the outcomes of a batch into what is read at its end: PrintTable writes aligned rows, the
 * counts and then the messages, and SummaryJson builds one JSON text from the same records. Both
 * spell a result through ResultWord, and the table swaps in one wording for people. Settled
 * decides which sets need no message under the table. Nothing is kept between calls, so the order
 * of the records passed in is the order shown.
 */
#include "convert/batch/outcome.h"

#include <algorithm>
#include <cmath>

#include "common/json_text.h"

namespace orv::batch {

// The switch has no default, so a compiler can warn when a new Result has no word here; kFailed
// leaves it for the return at the end.
std::string_view ResultWord(Result r) {
  switch (r) {
    case Result::kConverted:
      return "converted";
    case Result::kAlreadyConverted:
      return "already-converted";
    case Result::kRefused:
      return "refused";
    case Result::kUnreadable:
      return "unreadable";
    case Result::kFailed:
      break;
  }
  return "failed";
}

std::string_view ResultText(Result r) {
  return r == Result::kAlreadyConverted ? "already converted" : ResultWord(r);
}

// A missing balance counts differently by result: it leaves a set converted now unsettled, but a
// set converted before settled.
bool Settled(const SetOutcome& s) {
  if (s.result == Result::kConverted) return s.balanced.value_or(false);
  if (s.result == Result::kAlreadyConverted) return s.balanced.value_or(true);
  return false;
}

std::string FormatSeconds(double seconds) {
  char buf[32];
  if (seconds < 60) {
    std::snprintf(buf, sizeof buf, "%.1f s", seconds);
    return buf;
  }
  // Rounded to whole seconds before the split, so the carry comes out right: 3599.6 becomes 3600
  // and prints as "1:00:00", not as 59 minutes and 60 seconds.
  const long s = std::lround(seconds);
  if (s < 3600) {
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  }
  return buf;
}

namespace {

std::string BalancedText(const SetOutcome& s) {
  if (!s.balanced) return "-";
  return *s.balanced ? "yes" : "no";
}

std::string TimeText(const SetOutcome& s) {
  // A run too short to measure still shows "0.0 s"; the dash is for sets converted before and
  // unreadable folders whose time is zero.
  const bool ran =
      s.seconds != 0 || (s.result != Result::kAlreadyConverted && s.result != Result::kUnreadable);
  return ran ? FormatSeconds(s.seconds) : "-";
}

}  // namespace

void PrintTable(const std::vector<SetOutcome>& sets, bool dry_run, std::FILE* out) {
  struct Row {
    std::string cells[5];
  };
  std::vector<Row> rows;
  rows.push_back({{"Set", "Directory", "Result", "Balanced", "Time"}});
  for (const SetOutcome& s : sets)
    rows.push_back({{s.name.empty() ? "-" : s.name, s.directory.string(),
                     std::string(ResultText(s.result)), BalancedText(s), TimeText(s)}});
  // The heading row is measured too, so a column is at least as wide as its title, and the
  // paddings below, being unsigned, cannot wrap.
  std::size_t width[5] = {};
  for (const Row& r : rows)
    for (int c = 0; c < 5; ++c) width[c] = std::max(width[c], r.cells[c].size());
  for (const Row& r : rows) {
    std::string line;
    for (int c = 0; c < 5; ++c) {
      std::string cell = r.cells[c];
      // The time is aligned on the right, the rest on the left.
      if (c == 4) cell.insert(0, width[c] - cell.size(), ' ');
      if (c < 4) cell.append(width[c] - cell.size() + 2, ' ');
      line += cell;
    }
    std::fprintf(out, "%s\n", line.c_str());
  }

  // Indexed by the value of Result: the counts printed below rely on the order of its enumerators,
  // and a sixth one would need a larger array.
  std::size_t count[5] = {};
  std::size_t unbalanced = 0;
  for (const SetOutcome& s : sets) {
    ++count[static_cast<int>(s.result)];
    // An empty optional does not equal false, so a set without a report is not counted here.
    if (s.balanced == false) ++unbalanced;
  }
  const std::size_t unreadable = count[static_cast<int>(Result::kUnreadable)];
  std::fprintf(out, "%zu %s: %zu converted, %zu already converted, %zu refused, %zu failed",
               sets.size(), sets.size() == 1 ? "set" : "sets", count[0], count[1], count[2],
               count[3] + unreadable);
  // Unreadable folders are already in the failed count: two failed sets and one folder give "3
  // failed (1 of them a folder that could not be read)".
  if (unreadable > 0)
    std::fprintf(out, " (%zu of them %s that could not be read)", unreadable,
                 unreadable == 1 ? "a folder" : "folders");
  if (unbalanced > 0) std::fprintf(out, "; %zu with checks that do not balance", unbalanced);
  std::fprintf(out, ".\n");
  if (dry_run) std::fprintf(out, "%s\n", std::string(kDryRunLine).c_str());

  bool heading = false;
  std::size_t not_started = 0;  // said once for them all
  for (const SetOutcome& s : sets) {
    if (s.message == kNotStarted) ++not_started;
    // A converted set whose checks do not balance is not settled, so its message is printed too.
    if (Settled(s) || s.message.empty() || s.message == kNotStarted) continue;
    if (!heading) std::fprintf(out, "\n");
    heading = true;
    std::string text = s.message;
    // The replacement is four characters long; stepping on by three passes the newline just put
    // back, which the search would otherwise find again without end.
    for (std::size_t p = 0; (p = text.find('\n', p)) != std::string::npos; p += 3)
      text.replace(p, 1, "\n   ");
    if (s.name.empty())
      std::fprintf(out, "%s (%s):\n   %s\n", s.directory.c_str(),
                   std::string(ResultText(s.result)).c_str(), text.c_str());
    else
      std::fprintf(out, "%s in %s (%s):\n   %s\n", s.name.c_str(), s.directory.c_str(),
                   std::string(ResultText(s.result)).c_str(), text.c_str());
  }
  if (not_started > 0)
    std::fprintf(out, "%s%zu %s not started: the batch was stopped. Run it again for the rest.\n",
                 heading ? "" : "\n", not_started, not_started == 1 ? "set was" : "sets were");
}

std::string SummaryJson(const std::vector<SetOutcome>& sets, bool dry_run) {
  std::string j = "{\"sets\": [";
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const SetOutcome& s = sets[i];
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", s.seconds);
    // The comma goes before each object but the first, so the list has no trailing comma.
    j += i == 0 ? "\n  {" : ",\n  {";
    if (s.result == Result::kUnreadable)
      j += "\"name\": null";  // the folder's sets are not known
    else
      AppendJsonName(j, "name", s.name, true);
    j += ", ";
    AppendJsonName(j, "directory", s.directory.string(), true);
    j += ", \"result\": ";
    AppendJsonString(j, ResultWord(s.result));
    j += ", \"balanced\": ";
    // Three values: null says that the balance is not known, which a reader must keep apart from
    // false.
    j += s.balanced ? (*s.balanced ? "true" : "false") : "null";
    j += ", \"seconds\": ";
    j += seconds;
    j += ", \"message\": ";
    AppendJsonString(j, s.message);
    j += '}';
  }
  j += sets.empty() ? "]" : "\n]";
  j += dry_run ? ", \"dry_run\": true}\n" : ", \"dry_run\": false}\n";
  return j;
}

}  // namespace orv::batch
