#include "common/dos_shell.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "common/message_box.h"
#include "platform/dos/exec.h"
#include "platform/host/files.h"
#include "platform/screen/window.h"

namespace orv {

namespace {

namespace fs = std::filesystem;

// Read by the command interpreter at its start: after the user's own start-up file, as
// the shell would have read it, EXIT is defined to end the shell, so that the note's
// word works as written. The user's files are only read, never changed.
constexpr char kStartUpFile[] =
    "# Orvanta's DOS shell: \"EXIT\" ends this shell, as the note above it says.\n"
    "if [ -n \"${BASH_VERSION-}\" ] && ! shopt -oq posix 2>/dev/null; then\n"
    "  # bash, started with this file in place of its own: read that one as usual.\n"
    "  if [ -r \"$HOME/.bashrc\" ]; then . \"$HOME/.bashrc\"; fi\n"
    "elif [ -n \"${ORV_USER_ENV-}\" ] && [ -r \"$ORV_USER_ENV\" ]; then\n"
    "  . \"$ORV_USER_ENV\"\n"
    "fi\n"
    "# The shells started from this one read the user's own ENV again.\n"
    "if [ -n \"${ORV_USER_ENV+set}\" ]; then ENV=$ORV_USER_ENV; else unset ENV; fi\n"
    "unset ORV_USER_ENV\n"
    "EXIT() { exit \"$@\"; }\n";

// The start-up file in a temporary place for the time the shell runs, named to the
// shell through ENV (sh, dash, ksh, and bash started as sh) and --rcfile (bash); the
// machine's environment is put back afterwards.
class ExitWord {
 public:
  ExitWord(Machine& m, const std::string& interpreter) : m_(m) {
    int error = 0;
    const std::string path = host::MakeUniqueFile(host::TemporaryFolder() / "orv-shell-", &error);
    if (path.empty()) return;  // the shell still starts, without the word
    std::ofstream(path, std::ios::trunc) << kStartUpFile;
    file_ = path;
    if (auto it = m_.env.find("ENV"); it != m_.env.end()) {
      user_env_ = it->second;
      m_.env["ORV_USER_ENV"] = it->second;
    }
    m_.env["ENV"] = path;
    if (fs::path(interpreter).filename() == "bash") args_ = {"--rcfile", path};
  }
  ~ExitWord() {
    if (file_.empty()) return;
    std::error_code ec;
    fs::remove(file_, ec);
    m_.env.erase("ORV_USER_ENV");
    if (user_env_)
      m_.env["ENV"] = *user_env_;
    else
      m_.env.erase("ENV");
  }
  ExitWord(const ExitWord&) = delete;
  ExitWord& operator=(const ExitWord&) = delete;

  // The interpreter's arguments.
  const std::vector<std::string>& Args() const { return args_; }

 private:
  Machine& m_;
  std::string file_;
  std::optional<std::string> user_env_;
  std::vector<std::string> args_;
};

}  // namespace

std::string CommandInterpreter(const Machine& m) {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    std::string program = m.Env(name);
    if (!program.empty()) return program;
  }
  return "/bin/sh";
}

void DosShell(Runtime& rt) {
  Machine& m = rt.m;
  const SavedCursor cursor = SavedCursor::Of(m.screen);
  m.window_options.explode = true;

  WindowStyle style;
  style.framed = false;
  style.window_attr = rt.Cfg(NewCnf::SHELL_ATTR);
  style.frame_attr = rt.Cfg(NewCnf::COLOUR_SET_2, 1);
  style.title_attr = rt.Cfg(NewCnf::COLOUR_SET_2, 2);
  PopupWindow w;
  if (w.Make(Rect{1, 1, kScreenCols, kScreenRows}, style) && w.Show(m.screen, m.window_options)) {
    m.screen.SetCursorVisible(true);
    m.screen.WriteLn(kShellNote);
  }

  // The interpreter runs in the directory that stands for the current DOS directory.
  std::filesystem::path cwd = m.dos.HostPath(".").value_or(std::filesystem::path());
  const std::string interpreter = CommandInterpreter(m);
  {
    const ExitWord exit_word(m, interpreter);
    RunChildOnTerminal(m, interpreter, exit_word.Args(), cwd, std::string(kShellNote) + "\n");
  }

  m.screen.SetCursorVisible(false);
  w.Erase(m.screen);
  m.window_options.explode = rt.Cfg(NewCnf::EXPLODE_ON) != 0;
  cursor.Restore(m.screen);
}

}  // namespace orv
