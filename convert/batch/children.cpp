#include "convert/batch/children.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/stop_signal.h"

namespace orv::batch {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTickMs = 100;

struct Running {
  std::size_t chain = 0;
  std::size_t step = 0;  // the set's place in its chain
  pid_t pid = -1;
  int out_fd = -1;
  int err_fd = -1;
  Clock::time_point start;
  ChildEnd end;
};

void WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// In the forked child: never returns.
[[noreturn]] void ExecChild(const ChildCommand& c, int in_fd, int out_fd, int err_fd) {
  ::dup2(in_fd, 0);
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
  if (::chdir(c.directory.c_str()) != 0) {
    const std::string text =
        "cannot enter " + c.directory.string() + ": " + std::strerror(errno) + "\n";
    WriteAll(2, text.data(), text.size());
    ::_exit(127);
  }
  for (const auto& [k, v] : c.env) ::setenv(k.c_str(), v.c_str(), 1);
  std::vector<char*> argv;
  for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(c.program.c_str(), argv.data());
  const std::string text =
      "cannot start " + c.program.string() + ": " + std::strerror(errno) + "\n";
  WriteAll(2, text.data(), text.size());
  ::_exit(127);
}

// Starts a child; false with `end` filled in when it could not be started.
bool Start(const ChildCommand& c, Running* r) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  auto close_all = [&] {
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      if (fd >= 0) ::close(fd);
  };
  bool ok = ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0;
  if (ok && c.input.empty()) {
    in[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ok = in[0] >= 0;
  } else if (ok) {
    ok = ::pipe2(in, O_CLOEXEC) == 0;
  }
  if (!ok) {
    r->end.status = 127;
    r->end.err = std::string("cannot start a process: ") + std::strerror(errno) + "\n";
    close_all();
    return false;
  }
  r->start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(c, in[0], out[1], err[1]);
  if (pid < 0) {
    r->end.status = 127;
    r->end.err = std::string("cannot start a process: ") + std::strerror(errno) + "\n";
    close_all();
    return false;
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Read as it comes, from many children in one loop: never wait on one of them.
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err[0], F_SETFL, O_NONBLOCK);
  if (in[1] >= 0) {
    // The keys are a few bytes: they fit in the pipe at once.
    WriteAll(in[1], c.input.data(), c.input.size());
    ::close(in[1]);
  }
  r->pid = pid;
  r->out_fd = out[0];
  r->err_fd = err[0];
  return true;
}

// Reads what is there; closes the descriptor at its end.
void Drain(int* fd, std::string* into) {
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(*fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n > 0) {
      into->append(buf, static_cast<std::size_t>(n));
      continue;
    }
    ::close(*fd);
    *fd = -1;
    return;
  }
}

int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The runs that can go at once for the descriptors this process may open: each holds
// two while it goes (its output and its errors), and a start takes four more.
int DescriptorRoom() {
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return INT32_MAX;
  const long room = (static_cast<long>(rl.rlim_cur) - 32) / 2;
  return room < 1 ? 1 : room > INT32_MAX ? INT32_MAX : static_cast<int>(room);
}

}  // namespace

int ProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

int ChildRunner::Run() {
  std::deque<std::size_t> waiting;  // chains not started
  for (std::size_t i = 0; i < chains.size(); ++i)
    if (!chains[i].empty()) waiting.push_back(i);
  std::vector<Running> running;
  int passed_on = 0;  // the stop signal given to the children
  const int most = std::min(jobs, DescriptorRoom());

  // Starts the set at `step` of `chain`, or the next ones when a set cannot start.
  auto launch = [&](std::size_t chain, std::size_t step) {
    for (; step < chains[chain].size(); ++step) {
      Running r;
      r.chain = chain;
      r.step = step;
      if (Start(command(chains[chain][step]), &r)) {
        running.push_back(std::move(r));
        return;
      }
      ended(chains[chain][step], r.end);
    }
  };

  for (;;) {
    if (StopSignal() != 0) {
      if (passed_on == 0) {
        passed_on = StopSignal();
        for (const Running& r : running) ::kill(r.pid, passed_on);
      }
    } else {
      while (static_cast<int>(running.size()) < most && !waiting.empty()) {
        const std::size_t chain = waiting.front();
        waiting.pop_front();
        launch(chain, 0);
      }
    }
    if (running.empty()) break;

    std::vector<pollfd> fds;
    for (const Running& r : running)
      for (int fd : {r.out_fd, r.err_fd})
        if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), kTickMs) < 0 && errno != EINTR) break;

    for (std::size_t i = 0; i < running.size();) {
      Running& r = running[i];
      for (auto [fd, into] : {std::pair{&r.out_fd, &r.end.out}, std::pair{&r.err_fd, &r.end.err}}) {
        if (*fd < 0) continue;
        for (const pollfd& p : fds)
          if (p.fd == *fd && p.revents != 0) Drain(fd, into);
      }
      if (r.out_fd >= 0 || r.err_fd >= 0) {
        ++i;
        continue;
      }
      // Both streams at their end: the child is ending.
      r.end.status = Reap(r.pid);
      r.end.seconds = std::chrono::duration<double>(Clock::now() - r.start).count();
      const Running done = std::move(r);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      ended(chains[done.chain][done.step], done.end);
      if (StopSignal() == 0) launch(done.chain, done.step + 1);
    }
    if (tick) tick();
  }
  return StopSignal();
}

}  // namespace orv::batch
