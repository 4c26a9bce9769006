#pragma once
// Test support: runs a built program as its users do, with its working directory,
// piped standard input and extra environment settings, and collects what it prints.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace orv::testing {

struct ProgramRun {
  int exit_code = -1;
  std::string out;  // standard output and standard error
};

// How a built program is run, besides its arguments and settings.
struct RunLimits {
  // Without root's power to pass over file permissions (CAP_DAC_OVERRIDE and
  // CAP_DAC_READ_SEARCH dropped, for it and all it starts), so that a file without read
  // permission is unreadable to it as to any other user, also where the tests run as
  // root. Where they cannot be dropped the program runs as it is: see OwnerCanBeDenied.
  bool without_override = false;
  // Ended by SIGALRM (status 142) when it has not ended after so many seconds; 0: never.
  unsigned timeout_seconds = 0;
};

// In a forked child: drops the capabilities that pass over file permissions.
inline void DropPermissionOverride() {
  if (::geteuid() != 0) return;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
  ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  const unsigned mask = ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  data[0].effective &= mask;
  data[0].permitted &= mask;
  data[0].inheritable &= mask;
  ::syscall(SYS_capset, &header, data);
}

inline std::string BuiltProgram(const std::string& name) {
  return std::string(ORV_BUILD_DIR) + "/" + name;
}

// Whether the programs are built with the address sanitizer, which reserves more address
// space than any memory limit allows and must be the first library a program loads.
constexpr bool kBuiltWithSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif


// In a forked child with its standard streams set up: the program in `cwd` with the
// extra settings; never returns.
[[noreturn]] inline void ExecInChild(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::filesystem::path& cwd,
                                     const std::map<std::string, std::string>& env) {
  if (::chdir(cwd.c_str()) != 0) ::_exit(127);
  for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

inline ProgramRun RunBuilt(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& cwd, const std::string& input,
                           const std::map<std::string, std::string>& env = {},
                           const RunLimits& limits = {}) {
  int in_pipe[2], out_pipe[2];
  if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(out_pipe[1], 2);
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    if (limits.without_override) DropPermissionOverride();
    if (limits.timeout_seconds > 0) ::alarm(limits.timeout_seconds);
    ExecInChild(program, args, cwd, env);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  // Write the input from a second process so a program that prints a lot before
  // reading cannot block the test.
  pid_t writer = ::fork();
  if (writer == 0) {
    ::close(out_pipe[0]);
    std::size_t off = 0;
    while (off < input.size()) {
      ssize_t n = ::write(in_pipe[1], input.data() + off, input.size() - off);
      if (n <= 0) break;
      off += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(in_pipe[1]);
  ProgramRun r;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(out_pipe[0], buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out_pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::waitpid(writer, nullptr, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

#ifdef ORV_FAILING_NEW
// The settings that make a built program's allocations fail (the test shim
// tests/support/failing_new.cpp): from the Nth attempt on, `count` of them; more
// settings from `env`.
inline std::map<std::string, std::string> FailingNew(long nth, long count = 1,
                                                     std::map<std::string, std::string> env = {}) {
  env["LD_PRELOAD"] = ORV_FAILING_NEW;
  env["ORV_FAIL_NEW"] = std::to_string(nth) + ":" + std::to_string(count);
  return env;
}

// How many allocations a built program makes in a run that succeeds (the shim counts
// them); -1 when the run does not succeed.
inline long AllocationsOf(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd, const std::string& input,
                          const std::map<std::string, std::string>& env = {}) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("orv-allocations-" + std::to_string(::getpid()));
  auto settings = FailingNew(0, 1, env);
  settings["ORV_FAIL_NEW_COUNT"] = file.string();
  const ProgramRun run = RunBuilt(program, args, cwd, input, settings);
  long n = -1;
  if (FILE* f = std::fopen(file.c_str(), "r")) {
    if (std::fscanf(f, "%ld", &n) != 1) n = -1;
    std::fclose(f);
  }
  std::filesystem::remove(file);
  return run.exit_code == 0 ? n : -1;
}
#endif

// A built program started in the background, for tests that stop it part way (the kill
// tests): its input is given in full at the start, what it prints is thrown away.
// Returns its process id (-1 when it could not be started).
// With `input_open`, the input is not ended: the program waits at the first key it
// reads past it, until the test closes *input_open.
inline pid_t StartBuilt(const std::string& program, const std::vector<std::string>& args,
                        const std::filesystem::path& cwd, const std::string& input,
                        const std::map<std::string, std::string>& env = {},
                        int* input_open = nullptr) {
  int in_pipe[2];
  if (::pipe(in_pipe) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in_pipe[0], 0);
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ExecInChild(program, args, cwd, env);
  }
  ::close(in_pipe[0]);
  // Small inputs fit in the pipe: written at once, then the end of the input.
  std::size_t off = 0;
  while (pid > 0 && off < input.size()) {
    ssize_t n = ::write(in_pipe[1], input.data() + off, input.size() - off);
    if (n <= 0) break;
    off += static_cast<std::size_t>(n);
  }
  if (input_open)
    *input_open = in_pipe[1];
  else
    ::close(in_pipe[1]);
  return pid;
}

// Waits for a program started by StartBuilt: its exit code, or 128 + the signal that
// ended it.
inline int WaitBuilt(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether a program run with `without_override` is refused a file that its owner may
// not read: false where the capabilities cannot be dropped (a container without
// CAP_SETPCAP), and the tests of unreadable files skip.
inline bool OwnerCanBeDenied(const std::filesystem::path& scratch) {
  const std::filesystem::path probe = scratch / "unreadable-probe";
  { std::ofstream(probe) << "x"; }
  std::filesystem::permissions(probe, std::filesystem::perms::none);
  const ProgramRun r = RunBuilt("/bin/cat", {probe.string()}, scratch, "", {}, {true, 10});
  std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
  std::filesystem::remove(probe);
  return r.exit_code != 0;
}

}  // namespace orv::testing
