/*
 * Starts a host program with posix_spawn and waits for it to end, reporting refusals as DOS error
 * codes. Both public functions lead into Start, which resolves the program to an absolute path,
 * checks the working directory, builds the argument and environment arrays and then takes one of
 * two routes: output collected through a pipe, or the terminal lent to the child between Suspend
 * and Resume of the console. A started child leaves dos_error at 0 and its exit code in the
 * result; a refusal leaves started false.
 */
#include "platform/dos/exec.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/dos/errors.h"
#include "platform/machine.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

// DOS error numbers of the exec service that the file table does not hold.
constexpr std::uint16_t kBadEnvironment = 10;
constexpr std::uint16_t kBadFormat = 11;

std::uint16_t ExecErrorOf(int e) {
  switch (e) {
    case ENOEXEC:
      return kBadFormat;
    case E2BIG:
      return kBadEnvironment;
    case ENOMEM:
    case EAGAIN:
      return doserr::kNotEnoughMemory;
    case ENOENT:
      return doserr::kFileNotFound;
    default: {
      std::uint16_t code = DosErrorOf(e, false).code;
      // DosErrorOf gives code 0 for errno 0; replacing it by 5 keeps a failed start from looking
      // like success.
      return code ? code : doserr::kAccessDenied;
    }
  }
}

// stat follows links, so a link to a regular file counts. `exists` tells a missing name from one
// that is there but is, say, a directory.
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
    // For /opt/tool/run: 5 if that name is a directory, 2 if only run is missing, 3 if /opt/tool
    // is missing as well.
    if (!IsRegular(p, &exists)) {
      struct stat st;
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
  std::string path = m.env.count("PATH") ? m.Env("PATH") : kDefaultPath;
  bool denied = false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;  // never the current directory by accident
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(dir) / program, ec);
    if (ec) continue;
    bool exists = false;
    if (IsRegular(p, &exists)) {
      if (::access(p.c_str(), X_OK) == 0) return p;
      // A match without execute permission does not end the search, since a later entry may hold
      // one that can run; it only turns the final error from 2 into 5.
      denied = true;
    }
  }
  *error = denied ? doserr::kAccessDenied : doserr::kFileNotFound;
  return std::nullopt;
}

// Sets a signal's action and gives back the old one, for the time a child holds the
// terminal.
class IgnoreSignal {
 public:
  explicit IgnoreSignal(int sig) : sig_(sig) {
    struct sigaction sa = {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig_, &sa, &old_);
  }
  ~IgnoreSignal() { ::sigaction(sig_, &old_, nullptr); }
  IgnoreSignal(const IgnoreSignal&) = delete;
  IgnoreSignal& operator=(const IgnoreSignal&) = delete;

 private:
  int sig_;
  struct sigaction old_;
};

// Attributes and file actions for one spawn. Ignored signals stay ignored across an exec, so
// without the defaults set here the child would inherit the SIGINT and SIGQUIT that IgnoreSignal
// turns off in Start.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
    // The child starts with the default action for the signals this program may
    // ignore or catch, and with nothing blocked.
    sigset_t def;
    sigemptyset(&def);
    for (int s :
         {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM, SIGCHLD, SIGWINCH})
      sigaddset(&def, s);
    ::posix_spawnattr_setsigdefault(&attr, &def);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

// A signal interrupting the wait only restarts it. A child killed by signal 9 gives 128 + 9 = 137;
// -1 means that no status could be had.
int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Writes all of `text` to a file descriptor, as far as it takes it.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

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
    if (::stat(cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      result.dos_error = doserr::kPathNotFound;
      return result;
    }
  }

  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  // The pointers lead into `words`, so it must be complete first, as growth could move the
  // strings, and must outlive the spawn. The child sees the name as given in argv[0], not the
  // resolved path.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_words;
  for (const auto& [k, v] : m.env) env_words.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& w : env_words) envp.push_back(w.data());
  envp.push_back(nullptr);

  SpawnSetup setup;
  // Only the child changes directory. Resolve has already made the path absolute, so a relative
  // program name is found from this program's directory, not from cwd.
  if (!cwd.empty()) ::posix_spawn_file_actions_addchdir_np(&setup.actions, cwd.c_str());

  pid_t pid = -1;
  if (capture) {
    int fds[2];
    // Close-on-exec drops the child's own copies of both pipe ends; the dup2 copies on stdout and
    // stderr lack the flag and stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      result.dos_error = ExecErrorOf(errno == EMFILE || errno == ENFILE ? EMFILE : ENOMEM);
      return result;
    }
    ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&setup.actions, fds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&setup.actions, fds[1], STDERR_FILENO);
    int rc =
        ::posix_spawn(&pid, file->c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
    ::close(fds[1]);
    if (rc != 0) {
      ::close(fds[0]);
      result.dos_error = ExecErrorOf(rc);
      return result;
    }
    char buf[4096];
    // Reading goes first and waiting after: a child that fills the pipe would block for good if
    // nobody read it. The end comes once the last write end is closed, which is why the parent
    // closes its own right after the spawn.
    for (;;) {
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      result.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
  } else {
    m.Flush();
    m.con.Suspend();
    if (!note.empty() && ::isatty(STDOUT_FILENO)) WriteAll(STDOUT_FILENO, note);
    {
      // Ctrl-C and Ctrl-\ typed in the child's terminal reach this program too; they
      // are the child's to act on.
      IgnoreSignal sigint(SIGINT), sigquit(SIGQUIT);
      int rc =
          ::posix_spawn(&pid, file->c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
      if (rc != 0) {
        result.dos_error = ExecErrorOf(rc);
        // posix_spawn leaves pid unspecified on failure; -1 makes the test after Resume reliable,
        // so the console comes back on both paths.
        pid = -1;
      } else {
        result.exit_code = WaitFor(pid);
      }
    }
    m.con.Resume(m.screen);
    if (pid < 0) return result;
    result.started = true;
    return result;
  }
  result.exit_code = WaitFor(pid);
  result.started = true;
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
