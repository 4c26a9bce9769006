#include "install/archive_child.h"

#include <chrono>
#include <optional>

#include "platform/dos/errors.h"
#include "platform/dos/exec.h"
#include "platform/host/child_process.h"

namespace orv::install {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";
constexpr int kRefreshMs = 100;
constexpr int kLimitCheckMs = 20;

// The host file to start: a name with a "/" as it is, else the first along the PATH.
std::optional<fs::path> Locate(const Machine& m, const std::string& program) {
  if (program.find('/') != std::string::npos) return fs::path(program);
  return host::FindProgram(program, m.env.count("PATH") ? m.Env("PATH") : kDefaultPath);
}

// Hands each complete line of what arrives to the callback, the rest at the end.
class LineSplitter {
 public:
  explicit LineSplitter(const std::function<void(std::string_view)>& on_line) : on_line_(on_line) {}
  void Add(std::string_view chunk) {
    if (!on_line_) return;
    pending_ += chunk;
    std::size_t start = 0;
    for (std::size_t nl = pending_.find('\n'); nl != std::string::npos;
         nl = pending_.find('\n', start)) {
      on_line_(std::string_view(pending_).substr(start, nl + 1 - start));
      start = nl + 1;
    }
    pending_.erase(0, start);
  }
  void Finish() {
    if (on_line_ && !pending_.empty()) on_line_(pending_);
    pending_.clear();
  }

 private:
  const std::function<void(std::string_view)>& on_line_;
  std::string pending_;
};

}  // namespace

ArchiveChild RunArchiveProgram(Machine& m, const std::string& program,
                               const std::vector<std::string>& args, const fs::path& cwd,
                               const std::function<void(std::string_view)>& on_line,
                               const ChildLimits& limits) {
  m.dos.CloseKeptFiles();  // the archive program may change any file
  ArchiveChild r;
  std::optional<fs::path> file = Locate(m, program);
  if (!file) {
    r.dos_error = doserr::kFileNotFound;
    return r;
  }

  host::ChildPlan plan = ChildPlanFor(m, *file, program, args, cwd);
  plan.input = host::ChildInput::kNull;
  plan.output = plan.errors = host::ChildOutput::kPipe;
  plan.own_session = true;
  host::ChildProcess child;
  if (std::optional<host::StartFailure> f = child.Start(plan)) {
    r.dos_error = DosErrorOfStart(f->error);
    return r;
  }
  r.started = true;
  // Set as the child starts (the start returns once it runs the program), before it
  // has read the archive it is to unpack.
  if (limits.file_size && child.LimitFileSize(*limits.file_size) != 0) {
    child.Stop();
    r.stopped = true;
  }

  // The output is read while the child runs. The wait ends when the child has ended:
  // what it left in the pipes is read then, and a program it started in the
  // background that keeps a pipe open does not hold the installation.
  LineSplitter output_lines(on_line), error_lines(on_line);
  auto read_available = [&] {
    const std::string out = child.ReadOutput();
    r.output += out;
    output_lines.Add(out);
    const std::string err = child.ReadErrors();
    r.errors += err;
    error_lines.Add(err);
  };
  int code = -1;
  auto last_check = std::chrono::steady_clock::now();
  for (;;) {
    const int wait_ms = limits.within ? kLimitCheckMs : kRefreshMs;
    if (child.reading()) {
      if (host::WaitForOutput({&child}, wait_ms)) read_available();
    } else if (limits.within) {
      host::WaitForOutput({}, wait_ms);
    }
    const auto now = std::chrono::steady_clock::now();
    if (!r.stopped && limits.within &&
        now - last_check >= std::chrono::milliseconds(kLimitCheckMs) &&
        (last_check = now, !limits.within())) {
      child.Stop();  // the child and whatever it started, in its session
      r.stopped = true;
    }
    if (child.reading() || limits.within) {
      if (child.Ended(&code)) break;
    } else {
      code = child.Wait();
      break;
    }
    m.Refresh();
  }
  read_available();
  output_lines.Finish();
  error_lines.Finish();
  m.Refresh();
  r.exit_code = code;
  return r;
}

}  // namespace orv::install
