#include "install/archive_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/dos/errors.h"

namespace orv::install {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";
constexpr std::uint16_t kNotAProgram = 11;  // DOS "invalid format"
constexpr int kRefreshMs = 100;
constexpr int kLimitCheckMs = 20;

std::uint16_t StartErrorOf(int e) {
  switch (e) {
    case ENOEXEC:
      return kNotAProgram;
    case ENOMEM:
    case EAGAIN:
      return doserr::kNotEnoughMemory;
    case ENOENT:
      return doserr::kFileNotFound;
    default: {
      std::uint16_t code = DosErrorOf(e, false).code;
      return code ? code : doserr::kAccessDenied;
    }
  }
}

bool IsProgram(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// The host file to start: a name with a "/" as it is, else the first along the PATH
// (empty entries skipped, so never the current directory by accident).
std::optional<fs::path> Locate(const Machine& m, const std::string& program) {
  if (program.find('/') != std::string::npos) return fs::path(program);
  const std::string path = m.env.count("PATH") ? m.Env("PATH") : kDefaultPath;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    start = end + 1;
    if (!dir.empty() && IsProgram(fs::path(dir) / program)) return fs::path(dir) / program;
  }
  return std::nullopt;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

class Spawn {
 public:
  Spawn() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
    // A session of its own (no controlling terminal), the signals this program may
    // catch or ignore back at their defaults, nothing blocked.
    sigset_t def;
    sigemptyset(&def);
    for (int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM, SIGCHLD,
                  SIGWINCH, SIGXFSZ})
      sigaddset(&def, s);
    ::posix_spawnattr_setsigdefault(&attr, &def);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setflags(&attr,
                               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~Spawn() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
  }
  Spawn(const Spawn&) = delete;
  Spawn& operator=(const Spawn&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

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

// One of the child's two output pipes, read as it comes.
class Stream {
 public:
  Stream(int fd, std::string* text, const std::function<void(std::string_view)>& on_line)
      : fd_(fd), text_(text), lines_(on_line) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~Stream() { ::close(fd_); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  int fd() const { return fd_; }
  bool open() const { return open_; }
  // Reads what is there without waiting; the pipe counts as closed at its end.
  void ReadAvailable() {
    char buf[4096];
    while (open_) {
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        text_->append(buf, static_cast<std::size_t>(n));
        lines_.Add(std::string_view(buf, static_cast<std::size_t>(n)));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        open_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        return;
      }
    }
  }
  void Finish() { lines_.Finish(); }

 private:
  int fd_;
  std::string* text_;
  LineSplitter lines_;
  bool open_ = true;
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

  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_words;
  for (const auto& [k, v] : m.env) env_words.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& w : env_words) envp.push_back(w.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    r.dos_error = StartErrorOf(errno == EMFILE || errno == ENFILE ? EMFILE : ENOMEM);
    return r;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    r.dos_error = StartErrorOf(errno == EMFILE || errno == ENFILE ? EMFILE : ENOMEM);
    ::close(out[0]);
    ::close(out[1]);
    return r;
  }
  Spawn spawn;
  ::posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&spawn.actions, out[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&spawn.actions, err[1], STDERR_FILENO);
  if (!cwd.empty()) ::posix_spawn_file_actions_addchdir_np(&spawn.actions, cwd.c_str());
  pid_t pid = -1;
  int rc =
      ::posix_spawn(&pid, file->c_str(), &spawn.actions, &spawn.attr, argv.data(), envp.data());
  ::close(out[1]);
  ::close(err[1]);
  Stream output(out[0], &r.output, on_line), errors(err[0], &r.errors, on_line);
  if (rc != 0) {
    r.dos_error = StartErrorOf(rc);
    return r;
  }
  r.started = true;
  if (limits.file_size) {
    // Set as the child starts (the start returns once it runs the program), before it
    // has read the archive it is to unpack.
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(*limits.file_size);
    if (::prlimit(pid, RLIMIT_FSIZE, &lim, nullptr) != 0) {
      ::kill(pid, SIGKILL);
      r.stopped = true;
    }
  }

  // The output is read while the child runs. The wait ends when the child has ended:
  // what it left in the pipes is read then, and a program it started in the
  // background that keeps a pipe open does not hold the installation.
  int status = 0;
  auto last_check = std::chrono::steady_clock::now();
  for (;;) {
    std::vector<pollfd> fds;
    for (const Stream* s : {&output, &errors})
      if (s->open()) fds.push_back({s->fd(), POLLIN, 0});
    const int wait_ms = limits.within ? kLimitCheckMs : kRefreshMs;
    if (!fds.empty() && ::poll(fds.data(), fds.size(), wait_ms) > 0) {
      output.ReadAvailable();
      errors.ReadAvailable();
    } else if (fds.empty() && limits.within) {
      ::poll(nullptr, 0, wait_ms);
    }
    const auto now = std::chrono::steady_clock::now();
    if (!r.stopped && limits.within &&
        now - last_check >= std::chrono::milliseconds(kLimitCheckMs) &&
        (last_check = now, !limits.within())) {
      // The child and whatever it started, in its session.
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      r.stopped = true;
    }
    const bool reading = output.open() || errors.open();
    pid_t w = ::waitpid(pid, &status, reading || limits.within ? WNOHANG : 0);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    m.Refresh();
  }
  output.ReadAvailable();
  errors.ReadAvailable();
  output.Finish();
  errors.Finish();
  m.Refresh();
  r.exit_code = status < 0 ? -1 : ExitCodeOf(status);
  return r;
}

}  // namespace orv::install
