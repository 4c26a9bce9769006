#pragma once
// The machine the product runs on: screen, keyboard, clock, speaker and DOS, behind
// one object. Product code never touches the host directly.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos/dos.h"
#include "platform/input/line_editor.h"
#include "platform/screen/screen.h"
#include "platform/screen/window.h"

namespace orv {

class Machine {
 public:
  Machine(Console& console, Dos& dos) : con(console), dos(dos) {
    dos.on_wait = [this](std::string_view name, bool waiting) { SayWait(name, waiting); };
  }
  ~Machine() { dos.on_wait = nullptr; }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Console& con;
  Dos& dos;
  Screen screen;
 private:
  std::array<Cell, kScreenCols> row_under_wait_{};

 public:
  WindowOptions window_options;
  EditorOptions editor;
  std::vector<std::string> args;              // command-line parameters, without the program
  std::map<std::string, std::string> env;     // the environment (COMSPEC, PATH, ...)
  std::string program_dir;                    // directory of the running program (host path)
  std::string program_name;                   // as invoked, for messages ("convert")
  // The exit status the program ends with unless it ends through ProgramEnd: 0 done,
  // 1 not done (an error was shown, the work is incomplete), 2 refused, nothing changed.
  int exit_status = 0;
  // What the user can do when a signal stopped the program, said on standard error
  // after the terminal is restored (set once the program has changed something).
  std::string stop_note;
  // Lines for standard output after the screen has ended (after the final screen).
  std::vector<std::string> closing_lines;

  // Says an error in one line to whoever does not see the screen (standard error in
  // stream mode), prefixed with the program's name.
  void ErrorLine(std::string_view text) {
    con.ErrorLine(program_name.empty() ? std::string(text) : program_name + ": " + std::string(text));
  }

  // Keyboard, as the BIOS service gives it.
  bool KeyPressed();
  KeyCode ReadKey();  // waits, making the idle call
  void DiscardKeys();  // throws away keys typed ahead (not piped input)
  void Idle();

  // Clock and speaker.
  void Delay(int ms);
  std::int64_t Millis() { return con.Millis(); }
  CivilTime Now() { return con.Now(); }
  std::uint32_t BiosTicks() { return TicksOfDay(con.Now()); }
  void Sound(int hz) { con.Sound(hz); }
  void NoSound() { con.NoSound(); }

  // Display: Refresh may skip frames to bound the rate; Flush shows everything now.
  void Refresh() { con.Present(screen); }
  void Flush() { con.Flush(screen); }
  int VideoMode() { return con.VideoMode(); }
  bool Monochrome() {
    int m = VideoMode();
    return m == 0 || m == 2 || m == 7;
  }

  // A wait on another program that holds a file: said on the bottom row while it lasts
  // (what was there comes back after it), and to whoever does not see the screen.
  void SayWait(std::string_view name, bool waiting);

  std::string Env(const std::string& name) const {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  }
};

}  // namespace orv
