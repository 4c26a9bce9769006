#include "convert/batch/batch.h"

#include <algorithm>
#include <cstring>

#include "convert/batch/children.h"
#include "convert/batch/find_sets.h"
#include "convert/batch/outcome.h"
#include "convert/batch/progress.h"
#include "convert/reconcile/report.h"
#include "convert/safety/backup.h"
#include "convert/safety/dry_run.h"
#include "platform/dos/host_files.h"
#include "platform/host/process.h"
#include "platform/stop_signal.h"

namespace orv::batch {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A run's error lines without the program's name in front, one to a line.
std::string ErrorLines(const std::string& err, const std::string& program) {
  std::string out;
  const std::string prefix = program + ": ";
  for (std::string line : Lines(err)) {
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    if (!out.empty()) out += "\n";
    out += line;
  }
  return out;
}

// The report's line after the run ("All 37 checks balance."), the last of its output.
std::string ReportLine(const std::string& out) {
  const std::vector<std::string> lines = Lines(out);
  if (lines.empty() || lines.back().find("balance") == std::string::npos) return {};
  return lines.back();
}

std::string Joined(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "\n" + b;
}

// What a set's run did, from its exit status and what the directory it ran in now
// says of the set (`now`: FindConverted there): the set's own directory, or the copy
// a dry run converted.
SetOutcome Outcome(const FoundSet& set, const ChildEnd& end, const std::string& program,
                   const std::optional<ConvertedSet>& now) {
  SetOutcome s;
  s.name = set.name;
  s.directory = set.directory;
  s.seconds = end.seconds;
  const std::string errors = ErrorLines(end.err, program);
  const std::string report = ReportLine(end.out);
  if (end.status == 0) {
    // Converted, and its checks balance (unless its report says otherwise).
    s.result = Result::kConverted;
    s.balanced = now && now->balanced ? *now->balanced : true;
    s.message = report;
    return s;
  }
  if (end.status == 1 && now) {
    // Converted, and its report found a check that does not balance.
    s.result = Result::kConverted;
    s.balanced = now->balanced.value_or(false);
    s.message = Joined(report, errors);
    return s;
  }
  if (end.status == 2 && now) {
    // Converted since the batch looked (another batch, or by hand).
    s.result = Result::kAlreadyConverted;
    s.balanced = now->balanced;
    s.message = now->note;
    return s;
  }
  s.result = end.status == 2 ? Result::kRefused : Result::kFailed;
  s.message = errors;
  if (end.status > 128) {
    s.message = Joined(s.message, "ended by signal " + std::to_string(end.status - 128) + " (" +
                                      host::SignalName(end.status - 128) + ")");
  } else if (s.message.empty()) {
    s.message = "ended with exit status " + std::to_string(end.status);
  }
  return s;
}

// A dry run's message as it stands for the set's own directory: a clause that sends
// the user into the backup folder is left out where that folder was the copy's alone
// (its report always is; putting the set back from it is, unless the set's directory
// has a backup of its own, from a run that did not end).
std::string ForTheSetsDirectory(const std::string& message, const FoundSet& set) {
  const std::string folder = BackupFolder(fs::path(), set.name).filename().string();
  const std::string report_file = folder + "/" + reconcile::kReportText;
  std::error_code ec;
  const bool own_backup = fs::is_directory(BackupFolder(set.directory, set.name), ec);
  std::string out;
  for (std::string line : Lines(message)) {
    const std::size_t at = line.find(folder);
    const bool report =
        at != std::string::npos && line.compare(at, report_file.size(), report_file) == 0;
    if (at != std::string::npos && (report || !own_backup)) {
      const std::size_t colon = line.rfind(": ", at), semicolon = line.rfind("; ", at);
      const std::size_t cut = colon == std::string::npos       ? semicolon
                              : semicolon == std::string::npos ? colon
                                                               : std::max(colon, semicolon);
      if (cut != std::string::npos) line.resize(cut);
    }
    out = Joined(out, line);
  }
  return out;
}

SetOutcome Before(const FoundSet& set) {
  SetOutcome s;
  s.name = set.name;
  s.directory = set.directory;
  s.message = set.note;
  s.balanced = set.balanced;
  s.result = set.found == Found::kConverted ? Result::kAlreadyConverted : Result::kRefused;
  return s;
}

// A path of the command line that is no folder, or a summary that cannot be written
// where it is asked for: "" or what is wrong.
std::string CheckArguments(const BatchOptions& o) {
  std::error_code ec;
  for (const fs::path& p : o.paths) {
    if (!fs::exists(p, ec)) return p.string() + ": no such folder";
    if (!fs::is_directory(p, ec)) return p.string() + " is not a folder";
  }
  if (o.summary_json) {
    const fs::path parent = fs::absolute(*o.summary_json, ec).parent_path();
    if (fs::is_directory(*o.summary_json, ec)) return o.summary_json->string() + " is a folder";
    if (!fs::is_directory(parent, ec))
      return o.summary_json->string() + ": no such folder " + parent.string();
  }
  return {};
}

// The summary into its file: a regular file, or a new one, is replaced whole; what is
// no regular file (a FIFO, /dev/stdout, /dev/null) is written into, never replaced.
int WriteSummary(const fs::path& path, const std::string& text) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st) || fs::is_regular_file(st)) return reconcile::WriteWholeFile(path, text);
  return host::WriteIntoStream(path, text);
}

}  // namespace

int RunBatch(const BatchOptions& options, std::FILE* out, std::FILE* err) {
  const std::string& program = options.program_name;
  if (const std::string bad = CheckArguments(options); !bad.empty()) {
    std::fprintf(err, "%s: %s\n", program.c_str(), bad.c_str());
    return 2;
  }
  InstallStopSignals();

  const Discovery found = FindSets(options.paths);
  for (const UnreadableFolder& u : found.unreadable)
    std::fprintf(err, "%s: cannot read %s: %s\n", program.c_str(), u.directory.c_str(),
                 u.why.c_str());
  if (found.sets.empty() && found.unreadable.empty()) {
    std::string where;
    for (const fs::path& p : options.paths) where.append(" ").append(p.string());
    std::fprintf(err, "%s: no data set was found under%s. Nothing was changed.\n", program.c_str(),
                 where.c_str());
    return 2;
  }

  std::vector<SetOutcome> outcomes(found.sets.size());
  std::vector<bool> ended(found.sets.size(), false);
  std::vector<std::vector<std::size_t>> chains;  // one per directory, in order
  std::size_t to_run = 0;
  for (std::size_t i = 0; i < found.sets.size(); ++i) {
    const FoundSet& s = found.sets[i];
    if (s.found != Found::kToConvert) continue;
    if (chains.empty() || found.sets[chains.back().front()].directory != s.directory)
      chains.emplace_back();
    chains.back().push_back(i);
    ++to_run;
  }

  // A dry run converts each set in a copy of its own, in a folder of the batch's that
  // goes with the batch however it ends (short of SIGKILL); the runs' copies are in it.
  struct DryRunFolder {
    fs::path path;
    ~DryRunFolder() {
      if (!path.empty()) host::RemoveTree(path, nullptr);
    }
  } dry;
  if (options.dry_run && to_run > 0) {
    int e = 0;
    dry.path = MakeTemporaryFolder("orv-dry-batch-", &e);
    if (dry.path.empty()) {
      std::fprintf(err,
                   "%s: no temporary folder for the dry run can be made: %s. Nothing was run.\n",
                   program.c_str(), std::strerror(e));
      return 2;
    }
  }
  // Where the run of set i converts it: its own directory, or its copy.
  auto work = [&](std::size_t i) {
    return options.dry_run ? dry.path / std::to_string(i) : found.sets[i].directory;
  };

  const bool bar = options.progress == ProgressKind::kBar ||
                   (options.progress == ProgressKind::kAuto && host::IsTerminal(out));
  Progress progress(out, bar, found.sets.size(), to_run);
  auto report_end = [&](std::size_t i, SetOutcome s) {
    if (!Settled(s)) {
      progress.Clear();
      std::fprintf(err, "%s: %s in %s: %s: %s\n", program.c_str(), s.name.c_str(),
                   s.directory.c_str(), std::string(ResultText(s.result)).c_str(),
                   s.message.substr(0, s.message.find('\n')).c_str());
      std::fflush(err);
    }
    progress.Ended(s);
    outcomes[i] = std::move(s);
    ended[i] = true;
  };
  for (std::size_t i = 0; i < found.sets.size(); ++i)
    if (found.sets[i].found != Found::kToConvert) report_end(i, Before(found.sets[i]));

  ChildRunner runner;
  runner.chains = chains;
  runner.jobs = options.jobs > 0 ? options.jobs : host::ProcessorCount();
  runner.command = [&](std::size_t i) {
    const FoundSet& s = found.sets[i];
    ChildCommand c;
    c.program = options.program;
    c.argv = {program, "--set=" + s.name};
    c.argv.insert(c.argv.end(), options.set_options.begin(), options.set_options.end());
    if (options.dry_run) {
      c.argv.push_back("--dry-run");
      c.argv.push_back("--dry-run-folder=" + work(i).string());
    }
    c.directory = s.directory;
    return c;
  };
  runner.ended = [&](std::size_t i, const ChildEnd& end) {
    const FoundSet& set = found.sets[i];
    SetOutcome s = Outcome(set, end, program, FindConverted(work(i), set.name));
    if (options.dry_run) {
      s.message = ForTheSetsDirectory(s.message, set);
      host::RemoveTree(work(i), nullptr);
    }
    report_end(i, std::move(s));
  };
  runner.tick = [&] { progress.Tick(); };
  const int stopped = runner.Run();
  progress.Clear();

  std::size_t not_started = 0;
  for (std::size_t i = 0; i < found.sets.size(); ++i) {
    if (ended[i]) continue;
    SetOutcome s = Before(found.sets[i]);
    s.result = Result::kFailed;
    s.message = kNotStarted;
    outcomes[i] = std::move(s);
    ++not_started;
  }
  if (not_started > 0)
    std::fprintf(err, "%s: %zu of %zu sets not started: the batch was stopped\n", program.c_str(),
                 not_started, found.sets.size());
  // A folder that could not be read is a row of its own among the sets, in the order
  // of the directories: the sets in it, whatever they are, were not converted.
  for (const UnreadableFolder& u : found.unreadable) {
    SetOutcome s;
    s.directory = u.directory;
    s.result = Result::kUnreadable;
    s.message = "the folder could not be read (" + u.why + "); the sets in it were not converted";
    outcomes.push_back(std::move(s));
  }
  std::stable_sort(outcomes.begin(), outcomes.end(), [](const SetOutcome& a, const SetOutcome& b) {
    return a.directory.string() < b.directory.string();
  });
  if (!bar) std::fprintf(out, "\n");
  PrintTable(outcomes, options.dry_run, out);
  std::fflush(out);

  int status = 0;
  for (const SetOutcome& s : outcomes)
    if (!Settled(s)) status = 1;
  if (options.summary_json) {
    if (int e = WriteSummary(*options.summary_json, SummaryJson(outcomes, options.dry_run));
        e != 0) {
      std::fprintf(err, "%s: the summary could not be written to %s: %s\n", program.c_str(),
                   options.summary_json->c_str(), std::strerror(e));
      status = 1;
    }
  }
  return stopped != 0 ? 128 + stopped : status;
}

}  // namespace orv::batch
