/*
 * Starts a child with posix_spawn, carries its output back through pipes and decodes its end.
 * Start makes the pipes, turns the plan into file actions, attributes and word lists, and keeps
 * the child's pid with this program's ends of the pipes. The owner then typically alternates
 * WaitForOutput with the reads until both pipes have ended, and calls Wait or Ended to collect the
 * exit code. A pid or descriptor of -1 means there is none, which is what lets closing, stopping
 * and waiting be repeated.
 */
#include "platform/host/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace orv::host {

namespace fs = std::filesystem;

namespace {

// A child's end as its parent reports it.
int ExitCodeOf(int status) {
  // exit(3) gives 3; a child ended by SIGKILL (9) gives 137.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void CloseFd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// A pipe may take only part of the bytes, so the rest is offered again. On a failure other than an
// interruption it gives up silently, and the child then reads a shortened input.
void WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

class SpawnSetup {
 public:
  SpawnSetup(bool own_session, bool keep_ignored_signals) {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
    sigset_t def;
    sigemptyset(&def);
    // Caught signals return to their defaults at exec by themselves, but ignored ones stay
    // ignored, so they have to be named here. The set takes effect only with POSIX_SPAWN_SETSIGDEF
    // below.
    for (int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM, SIGCHLD,
                  SIGWINCH, SIGXFSZ})
      sigaddset(&def, s);
    ::posix_spawnattr_setsigdefault(&attr, &def);
    // A signal mask is inherited through exec: without the empty one, a signal blocked in the
    // calling thread would stay blocked in the child.
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
    if (!keep_ignored_signals) flags |= POSIX_SPAWN_SETSIGDEF;
    if (own_session) flags |= POSIX_SPAWN_SETSID;
    ::posix_spawnattr_setflags(&attr, flags);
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

// The environment words: the given ones or this program's, with the settings over them.
std::vector<std::string> EnvironmentOf(const ChildPlan& plan) {
  std::vector<std::string> words;
  if (plan.environment) {
    words = *plan.environment;
  } else {
    for (char** e = environ; e && *e; ++e) words.emplace_back(*e);
  }
  for (const auto& [name, value] : plan.env_set) {
    // The "=" belongs to the comparison, so that setting PATH leaves a word such as PATHS=x alone.
    const std::string prefix = name + "=";
    bool replaced = false;
    for (std::string& w : words)
      if (w.compare(0, prefix.size(), prefix) == 0) {
        w = prefix + value;
        replaced = true;
      }
    if (!replaced) words.push_back(prefix + value);
  }
  return words;
}

// Whether the child could have entered its working directory: the errno why not, or 0.
int DirectoryError(const fs::path& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  // For a directory, execute permission is the right to enter it.
  if (::access(dir.c_str(), X_OK) != 0) return errno;
  return 0;
}

}  // namespace

ChildProcess::~ChildProcess() { CloseAll(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    CloseAll();
    // The source is left without pid and pipes, so its destructor cannot close descriptors that
    // now belong here.
    pid_ = std::exchange(other.pid_, -1);
    out_fd_ = std::exchange(other.out_fd_, -1);
    err_fd_ = std::exchange(other.err_fd_, -1);
    own_session_ = other.own_session_;
  }
  return *this;
}

void ChildProcess::CloseAll() {
  CloseFd(&out_fd_);
  CloseFd(&err_fd_);
}

std::optional<StartFailure> ChildProcess::Start(const ChildPlan& plan) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  auto close_all = [&] {
    for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]}) CloseFd(fd);
  };
  auto pipe_failure = [&] {
    // Taken first, since the closes may change errno.
    const int e = errno;
    close_all();
    return StartFailure{e, false};
  };
  // Close-on-exec keeps these descriptors out of every program started; the dup2 copies made in
  // the child for its standard streams do not carry the flag.
  if (plan.input == ChildInput::kText && ::pipe2(in, O_CLOEXEC) != 0) return pipe_failure();
  if (plan.output == ChildOutput::kPipe && ::pipe2(out, O_CLOEXEC) != 0) return pipe_failure();
  if (plan.errors == ChildOutput::kPipe && ::pipe2(err, O_CLOEXEC) != 0) return pipe_failure();

  SpawnSetup setup(plan.own_session, plan.keep_ignored_signals);
  if (plan.input == ChildInput::kNull)
    ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  else if (plan.input == ChildInput::kText)
    ::posix_spawn_file_actions_adddup2(&setup.actions, in[0], STDIN_FILENO);
  if (out[1] >= 0) ::posix_spawn_file_actions_adddup2(&setup.actions, out[1], STDOUT_FILENO);
  if (err[1] >= 0)
    ::posix_spawn_file_actions_adddup2(&setup.actions, err[1], STDERR_FILENO);
  else if (plan.errors == ChildOutput::kWithOutput && out[1] >= 0)
    ::posix_spawn_file_actions_adddup2(&setup.actions, out[1], STDERR_FILENO);
  if (!plan.cwd.empty()) ::posix_spawn_file_actions_addchdir_np(&setup.actions, plan.cwd.c_str());

  std::vector<std::string> words = plan.argv;
  if (words.empty()) words.push_back(plan.file.string());
  std::vector<char*> argv;
  // argv and envp point into the strings of words and env_words, so neither list may change before
  // the spawn.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_words = EnvironmentOf(plan);
  std::vector<char*> envp;
  for (std::string& w : env_words) envp.push_back(w.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc =
      ::posix_spawn(&pid, plan.file.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  // The child has its own copies by now. If this program kept the writing ends open, its reads
  // would never meet the end of the output.
  CloseFd(&in[0]);
  CloseFd(&out[1]);
  CloseFd(&err[1]);
  if (rc != 0) {
    close_all();
    StartFailure f{rc, false};
    // The spawn reports a single errno for the directory and the program alike: ENOENT may mean
    // either is missing. Checking the directory afterwards tells them apart.
    if (!plan.cwd.empty()) {
      if (const int e = DirectoryError(plan.cwd); e != 0) f = {e, true};
    }
    return f;
  }
  CloseAll();
  pid_ = pid;
  own_session_ = plan.own_session;
  // Read as it comes, from many children in one loop: never wait on one of them.
  for (int* fd : {&out[0], &err[0]})
    if (*fd >= 0) ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) | O_NONBLOCK);
  out_fd_ = std::exchange(out[0], -1);
  err_fd_ = std::exchange(err[0], -1);
  if (in[1] >= 0) {
    WriteAll(in[1], plan.input_text.data(), plan.input_text.size());
    // Closing the writing end is what gives the child its end of input.
    CloseFd(&in[1]);
  }
  return std::nullopt;
}

int ChildProcess::LimitFileSize(std::uint64_t bytes) {
  struct rlimit lim;
  lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(bytes);
  return ::prlimit(pid_, RLIMIT_FSIZE, &lim, nullptr) == 0 ? 0 : errno;
}

void ChildProcess::Signal(int sig) {
  // The guard matters: kill with pid -1 would signal every process this program may signal.
  if (pid_ > 0) ::kill(pid_, sig);
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  // The session leader's pid is also its process group's number, so the negative pid reaches the
  // whole group. The pid is kept, as the child must still be waited for.
  if (own_session_) ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

std::string ChildProcess::Drain(int* fd) {
  std::string got;
  char buf[8192];
  while (*fd >= 0) {
    const ssize_t n = ::read(*fd, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // "Would block" means that a writer still holds the pipe, so it stays open for the next
      // call. End of file or another error closes it, which turns output_open or errors_open
      // false.
      if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) CloseFd(fd);
      break;
    }
  }
  return got;
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      pid_ = -1;
      return -1;
    }
  }
  // Once collected, the number may be given to another process; forgetting it keeps Signal and
  // Stop from hitting a stranger.
  pid_ = -1;
  return ExitCodeOf(status);
}

bool ChildProcess::Ended(int* code) {
  if (pid_ <= 0) {
    *code = -1;
    return true;
  }
  int status = 0;
  // With WNOHANG the result is 0 while the child still runs, which falls through to false.
  const pid_t w = ::waitpid(pid_, &status, WNOHANG);
  if (w == pid_) {
    pid_ = -1;
    *code = ExitCodeOf(status);
    return true;
  }
  if (w < 0 && errno != EINTR) {
    pid_ = -1;
    *code = -1;
    return true;
  }
  return false;
}

bool WaitForOutput(const std::vector<ChildProcess*>& children, int ms) {
  std::vector<pollfd> fds;
  for (const ChildProcess* c : children)
    for (int fd : {c->out_fd_, c->err_fd_})
      if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  // An interrupted wait counts as success, so callers must be ready to find nothing to read. Poll
  // also reports a hang-up, so a pipe's end wakes it too.
  return ::poll(fds.empty() ? nullptr : fds.data(), fds.size(), ms) >= 0 || errno == EINTR;
}

std::optional<fs::path> FindProgram(const std::string& name, const std::string& path,
                                    bool* denied) {
  if (denied) *denied = false;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    // For "/bin:/usr/bin" (13 characters) start goes 0, 5, 14, and 14 ends the loop.
    start = end + 1;
    if (dir.empty()) continue;
    std::error_code ec;
    // Made absolute so that the result still names the same file when the child is given another
    // working directory.
    const fs::path p = fs::absolute(fs::path(dir) / name, ec);
    if (ec) continue;
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::access(p.c_str(), X_OK) == 0) return p;
    // The search goes on, so *denied can be true even when a later entry yields a program.
    if (denied) *denied = true;
  }
  return std::nullopt;
}

// Children started meanwhile without keep_ignored_signals still get both signals, because
// SpawnSetup resets them to the default.
TerminalSignalsToChild::TerminalSignalsToChild() {
  struct sigaction sa = {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, &old_int_);
  ::sigaction(SIGQUIT, &sa, &old_quit_);
}

TerminalSignalsToChild::~TerminalSignalsToChild() {
  ::sigaction(SIGQUIT, &old_quit_, nullptr);
  ::sigaction(SIGINT, &old_int_, nullptr);
}

}  // namespace orv::host
