/*
 * Starts a host program for the machine and waits for it to end. Both public run functions go
 * through Start, which closes the kept files, resolves the program to a host file, checks the
 * directory, builds the plan and then either collects the output or lends the terminal. A failure
 * at any of these steps comes back as a DOS error in the result, with started left false.
 */
#include "platform/dos/exec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/dos/errors.h"
#include "platform/host/child_process.h"
#include "platform/machine.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

// DOS error numbers of the exec service that the file table does not hold.
constexpr std::uint16_t kBadEnvironment = 10;
constexpr std::uint16_t kBadFormat = 11;

}  // namespace

std::uint16_t DosErrorOfStart(int e) {
  switch (e) {
    case ENOEXEC:
      return kBadFormat;
    case E2BIG:
      return kBadEnvironment;
    case ENFILE:  // no descriptor left anywhere: as none left in this program
      // The second call falls to the default case, so the file table decides the code for both.
      return DosErrorOfStart(EMFILE);
    case ENOMEM:
    case EAGAIN:
      return doserr::kNotEnoughMemory;
    case ENOENT:
      return doserr::kFileNotFound;
    default: {
      std::uint16_t code = DosErrorOf(e, false).code;
      // Never 0 for a failed start: Start's terminal path takes dos_error 0 to mean that the child
      // ran.
      return code ? code : doserr::kAccessDenied;
    }
  }
}

namespace {

// stat follows links, so a link to a regular file passes; `exists` lets the caller tell a
// directory from a missing name.
bool IsRegular(const fs::path& p, bool* exists) {
  struct stat st;
  *exists = ::stat(p.c_str(), &st) == 0;
  return *exists && S_ISREG(st.st_mode);
}

// The host file to start, or the DOS error why there is none.
std::optional<fs::path> Resolve(const Machine& m, const std::string& program,
                                std::uint16_t* error) {
  *error = doserr::kFileNotFound;
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) {
    std::error_code ec;
    fs::path p = fs::absolute(program, ec);
    if (ec) return std::nullopt;
    bool exists = false;
    if (!IsRegular(p, &exists)) {
      struct stat st;
      // For /opt/x/run: a directory of that name gives 5, a missing file in an existing /opt/x
      // gives 2, and a missing /opt/x gives 3.
      bool dir_ok = ::stat(p.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      *error = exists   ? doserr::kAccessDenied
               : dir_ok ? doserr::kFileNotFound
                        : doserr::kPathNotFound;
      return std::nullopt;
    }
    if (::access(p.c_str(), X_OK) != 0) {
      *error = doserr::kAccessDenied;
      return std::nullopt;
    }
    return p;
  }
  // The default serves only when PATH has no entry at all; one set to an empty string is still
  // used.
  const std::string path = m.env.count("PATH") ? m.Env("PATH") : kDefaultPath;
  bool denied = false;
  if (std::optional<fs::path> p = host::FindProgram(program, path, &denied)) return p;
  *error = denied ? doserr::kAccessDenied : doserr::kFileNotFound;
  return std::nullopt;
}

// Writes all of `text` to a file descriptor, as far as it takes it.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // Gives up quietly: a note that cannot be written does not keep the child from starting.
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

host::ChildPlan ChildPlanFor(const Machine& m, const fs::path& file, const std::string& program,
                             const std::vector<std::string>& args, const fs::path& cwd) {
  host::ChildPlan plan;
  plan.file = file;
  // The child sees the name it was called by as its first word, not the resolved path.
  plan.argv.push_back(program);
  plan.argv.insert(plan.argv.end(), args.begin(), args.end());
  plan.cwd = cwd;
  // Made before the loop, so that an empty machine environment still gives a list, with no
  // entries.
  plan.environment.emplace();
  for (const auto& [k, v] : m.env) plan.environment->push_back(k + "=" + v);
  return plan;
}

namespace {

ChildResult Start(Machine& m, const std::string& program, const std::vector<std::string>& args,
                  const fs::path& cwd, bool capture, std::string_view note) {
  // The child may change any file: no handle stays kept past it for a later open.
  m.dos.CloseKeptFiles();
  ChildResult result;
  std::uint16_t error = 0;
  std::optional<fs::path> file = Resolve(m, program, &error);
  if (!file) {
    result.dos_error = error;
    return result;
  }
  if (!cwd.empty()) {
    struct stat st;
    // Checked ahead of the start, where a missing directory's ENOENT would become 2 instead of 3.
    if (::stat(cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      result.dos_error = doserr::kPathNotFound;
      return result;
    }
  }

  host::ChildPlan plan = ChildPlanFor(m, *file, program, args, cwd);
  host::ChildProcess child;
  if (capture) {
    plan.input = host::ChildInput::kNull;
    plan.output = host::ChildOutput::kPipe;
    plan.errors = host::ChildOutput::kWithOutput;
    if (std::optional<host::StartFailure> f = child.Start(plan)) {
      result.dos_error = DosErrorOfStart(f->error);
      return result;
    }
    // The output is drained before Wait: a child blocked on a full pipe would never end.
    while (child.output_open()) {
      host::WaitForOutput({&child}, -1);
      result.output += child.ReadOutput();
    }
    result.exit_code = child.Wait();
    result.started = true;
    return result;
  }
  m.Flush();
  m.con.Suspend();
  if (!note.empty() && ::isatty(STDOUT_FILENO)) WriteAll(STDOUT_FILENO, note);
  {
    // Ctrl-C and Ctrl-\ typed in the child's terminal reach this program too; they
    // are the child's to act on.
    const host::TerminalSignalsToChild to_child;
    if (std::optional<host::StartFailure> f = child.Start(plan))
      result.dos_error = DosErrorOfStart(f->error);
    else
      result.exit_code = child.Wait();
  }
  // Reached after a failed start too, so the console always comes back from Suspend; the signal
  // guard has ended with its block by now.
  m.con.Resume(m.screen);
  // A child that ran counts as started whatever its exit code.
  result.started = result.dos_error == 0;
  return result;
}

}  // namespace

ChildResult RunChild(Machine& m, const std::string& program, const std::vector<std::string>& args,
                     const fs::path& cwd, bool capture) {
  return Start(m, program, args, cwd, capture, {});
}

ChildResult RunChildOnTerminal(Machine& m, const std::string& program,
                               const std::vector<std::string>& args, const fs::path& cwd,
                               std::string_view note) {
  return Start(m, program, args, cwd, false, note);
}

}  // namespace orv
