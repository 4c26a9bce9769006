#include "platform/program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/stop_signal.h"
#include "platform/terminal/stream_console.h"
#include "platform/terminal/terminal_console.h"

extern char** environ;

namespace orv {

int RunProgram(int argc, char** argv, const ProgramInfo& info,
               const std::function<void(Machine&)>& body) {
  // Before the console: the terminal console leaves alone the ending signals that
  // already have a handler, so these end the program through its exit path.
  InstallStopSignals();
  std::unique_ptr<Console> console;
  if (info.no_keys) {
    console = std::make_unique<StreamConsole>(-1, stdout, info.video_mode);
  } else if (::isatty(STDIN_FILENO)) {
    // A terminal that cannot show the screen is refused before anything is done.
    TerminalRefusal refused;
    console = MakeTerminalConsole(&refused);
    if (refused.exit_status != 0) {
      const std::string name =
          argc > 0 ? std::filesystem::path(argv[0]).filename().string() : std::string(info.name);
      std::fprintf(stderr, "%s: %s\n", name.c_str(), refused.message.c_str());
      return refused.exit_status;
    }
  }
  if (!console) console = std::make_unique<StreamConsole>(STDIN_FILENO, stdout);

  Dos dos;
  Machine m(*console, dos);
  for (int i = 1; i < argc; ++i) m.args.emplace_back(argv[i]);
  for (char** e = environ; e && *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) m.env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  m.program_name =
      argc > 0 ? std::filesystem::path(argv[0]).filename().string() : std::string(info.name);
  std::error_code ec;
  m.program_dir = std::filesystem::canonical("/proc/self/exe", ec).parent_path().string();

  int code = 0;
  try {
    body(m);
    code = m.exit_status;
  } catch (const ProgramEnd& end) {
    code = end.exit_code;
  }
  dos.CloseAll();
  console->Finish(m.screen);
  for (const std::string& l : m.closing_lines) std::printf("%s\n", l.c_str());
  std::fflush(stdout);
  if (code >= 128 && StopSignal() != 0) {
    std::string line = m.program_name + ": stopped by signal " + std::to_string(StopSignal());
    if (!m.stop_note.empty()) line += "; " + m.stop_note;
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return code;
}

}  // namespace orv
