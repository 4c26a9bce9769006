#include "platform/program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "platform/host/process.h"
#include "platform/machine.h"
#include "platform/stop_signal.h"
#include "platform/terminal/stream_console.h"
#include "platform/terminal/terminal_console.h"

extern char** environ;

namespace orv {

namespace {
// Whether a run of RunProgram has ended since memory last ran short, and said what it did.
bool g_run_saw_memory = false;
}  // namespace

int RunProgram(int argc, char** argv, const ProgramInfo& info,
               const std::function<void(Machine&)>& body) {
  // Before the console: the terminal console leaves alone the ending signals that
  // already have a handler, so these end the program through its exit path.
  InstallStopSignals();
  host::KeepMemoryLean();
  KeepMemoryReserve();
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
  bool out_of_memory = false;
  try {
    body(m);
    code = m.exit_status;
  } catch (const ProgramEnd& end) {
    code = end.exit_code;
  } catch (const std::bad_alloc&) {
    // What the program had taken is given back on the way here; the end is a failure
    // like any other, the work not done.
    out_of_memory = true;
    code = 1;
  }
  g_run_saw_memory = true;  // whatever ran short, this run's end has taken it into account
  dos.CloseAll();
  console->Finish(m.screen);
  for (const std::string& l : m.closing_lines) std::printf("%s\n", l.c_str());
  std::fflush(stdout);
  std::string line;  // why the program ended early, and what to do next
  if (code >= 128 && StopSignal() != 0)
    line = m.program_name + ": stopped by signal " + std::to_string(StopSignal());
  else if (out_of_memory || (code != 0 && MemoryRanShort()))
    line = m.program_name + ": out of memory";
  if (!line.empty()) {
    if (!m.stop_note.empty()) line += "; " + m.stop_note;
    // Below the last screen in the terminal; on standard error too unless that is the
    // terminal, where the line already stands.
    if (!console->ShowAfterScreen(line) || !::isatty(STDERR_FILENO))
      std::fprintf(stderr, "%s\n", line.c_str());
  }
  return code;
}

int RunMain(const char* program, const std::function<int()>& main_body) {
  // A reserve for the first allocation that fails: a failure inside a library routine
  // that cannot report it then ends the work here, not the program on the spot.
  host::KeepMemoryLean();
  KeepMemoryReserve();
  int code = 0;
  bool failed = false;
  try {
    code = main_body();
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  // What ran short outside a run of RunProgram, which says so itself: the work is not
  // trusted as done.
  if (failed || (MemoryRanShort() && !g_run_saw_memory)) {
    std::fflush(stdout);
    const std::string name = program ? std::filesystem::path(program).filename().string() : "";
    std::fprintf(stderr, "%s: out of memory\n", name.c_str());
    return 1;
  }
  return code;
}

}  // namespace orv
