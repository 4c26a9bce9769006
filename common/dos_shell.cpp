#include "common/dos_shell.h"

#include "common/message_box.h"
#include "platform/dos/exec.h"
#include "platform/screen/window.h"

namespace orv {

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
  RunChildOnTerminal(m, CommandInterpreter(m), {}, cwd, std::string(kShellNote) + "\n");

  m.screen.SetCursorVisible(false);
  w.Erase(m.screen);
  m.window_options.explode = rt.Cfg(NewCnf::EXPLODE_ON) != 0;
  cursor.Restore(m.screen);
}

}  // namespace orv
