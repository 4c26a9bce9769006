#pragma once
// Test support: a program in a real terminal, a detached tmux session of 80x25 on a
// private server, with keys sent and the screen read as the user would see it.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace orv::testing {

class TmuxSession {
 public:
  static bool Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  explicit TmuxSession(const std::string& tag)
      : socket_("orv-" + tag + "-" + std::to_string(::getpid())) {}
  ~TmuxSession() { Tmux("kill-server"); }

  // Starts `command` (run by /bin/sh) in a new session of 80x25 (or the size given),
  // in a UTF-8 locale unless the command sets its own.
  void Start(const std::string& command, int cols = 80, int rows = 25) {
    Tmux("new-session -d -s t -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
         " -e LC_ALL=C.UTF-8 " + Quote(command));
  }
  void Keys(const std::string& tmux_keys) { Tmux("send-keys -t t " + tmux_keys); }
  std::string Screen() { return Tmux("capture-pane -t t -p"); }
  // The screen with the terminal's attribute sequences (colours, blink).
  std::string ScreenWithAttributes() { return Tmux("capture-pane -t t -p -e"); }
  // Waits up to `seconds` for the screen to show a text.
  bool WaitFor(const std::string& text, int seconds = 10) {
    for (int i = 0; i < seconds * 50; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Any tmux command on this session's server, with what it prints.
  std::string Command(const std::string& args) { return Tmux(args); }

  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

 private:
  std::string Tmux(const std::string& args) {
    std::string cmd = "tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  }
  std::string socket_;
};

}  // namespace orv::testing
