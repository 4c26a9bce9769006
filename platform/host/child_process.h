#pragma once
// Child processes, the one way the programs start another program: the DOS exec
// service (the shell and the captured runs), the installer's archive program and the
// batch's conversions all start, read, stop and wait for their children here, and a
// child's end is decoded here alone (its exit code, or 128 + the signal that ended it).
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::host {

// Where a child's standard input comes from.
enum class ChildInput {
  kInherit,  // this program's
  kNull,     // /dev/null
  kText,     // the bytes of ChildPlan::input_text, then its end
};

// Where a child's standard output or standard error goes.
enum class ChildOutput {
  kInherit,    // this program's
  kPipe,       // a pipe of its own, read by ReadOutput / ReadErrors
  kWithOutput  // standard error only: into the output's pipe
};

struct ChildPlan {
  std::filesystem::path file;     // the program file started (no search along a PATH)
  std::vector<std::string> argv;  // argv[0]: the name it is called by
  std::filesystem::path cwd;      // its working directory; empty: this program's
  // Its whole environment as NAME=value words; none: this program's own.
  std::optional<std::vector<std::string>> environment;
  // Settings put over that environment.
  std::vector<std::pair<std::string, std::string>> env_set;
  ChildInput input = ChildInput::kInherit;
  std::string input_text;  // with kText; a few bytes, taken by the pipe at once
  ChildOutput output = ChildOutput::kInherit;
  ChildOutput errors = ChildOutput::kInherit;
  // A session of its own: no controlling terminal, and Stop reaches what it starts.
  bool own_session = false;
  // The signals this program ignores stay ignored in the child (a hang-up ignored by
  // whoever started this program, as under nohup, is ignored by its children too);
  // else the child starts with the default action for each.
  bool keep_ignored_signals = false;
};

// What went wrong when a child could not be started.
struct StartFailure {
  int error = 0;           // the errno
  bool directory = false;  // its working directory could not be entered
};

// One child. The child starts with no signal blocked and, unless the plan keeps them,
// with the default action for every signal this program catches or ignores. The owner waits for it
// (Wait or Ended); the destructor only closes this program's ends of the pipes.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts it; nothing when it runs, else why not.
  std::optional<StartFailure> Start(const ChildPlan& plan);
  bool started() const { return pid_ > 0; }

  // Bounds the size of a file the child may write (a write past it fails, or SIGXFSZ
  // ends it); 0 or the errno.
  int LimitFileSize(std::uint64_t bytes);
  // Sends a signal to the child.
  void Signal(int sig);
  // Ends the child at once (SIGKILL), and with its own session what it started too.
  void Stop();

  // Whether the pipe is still open (its end not read yet).
  bool output_open() const { return out_fd_ >= 0; }
  bool errors_open() const { return err_fd_ >= 0; }
  bool reading() const { return output_open() || errors_open(); }
  // What has arrived on a pipe, read without waiting; the pipe is closed at its end.
  std::string ReadOutput() { return Drain(&out_fd_); }
  std::string ReadErrors() { return Drain(&err_fd_); }

  // Waits until the child ends: its exit code, 128 + n for a signal n, -1 when the
  // wait failed.
  int Wait();
  // Without waiting: true with *code set once the child has ended (or the wait failed).
  bool Ended(int* code);

 private:
  static std::string Drain(int* fd);
  void CloseAll();

  int pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool own_session_ = false;
  friend bool WaitForOutput(const std::vector<ChildProcess*>& children, int ms);
};

// Waits until one of the children's open pipes has something to read, or `ms`
// milliseconds have gone (-1: no limit; with no pipe open it only waits the time);
// false when the wait itself failed.
bool WaitForOutput(const std::vector<ChildProcess*>& children, int ms);

// A program named without a slash, looked up along `path` (entries split at ':';
// empty ones skipped, so never the current directory by accident): the first regular
// file there that may be run. *denied says whether one was found that may not be run.
std::optional<std::filesystem::path> FindProgram(const std::string& name, const std::string& path,
                                                 bool* denied = nullptr);

// While it lives, the interrupt and quit signals (Ctrl-C and Ctrl-\ typed in the
// terminal) are ignored by this program: they are a child's that holds the terminal.
class TerminalSignalsToChild {
 public:
  TerminalSignalsToChild();
  ~TerminalSignalsToChild();
  TerminalSignalsToChild(const TerminalSignalsToChild&) = delete;
  TerminalSignalsToChild& operator=(const TerminalSignalsToChild&) = delete;

 private:
  struct sigaction old_int_;
  struct sigaction old_quit_;
};

}  // namespace orv::host
