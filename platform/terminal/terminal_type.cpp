// What a terminal description says about drawing the screen. Apart from the console
// because <term.h> defines a macro for every capability name (lines, columns, ...).
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/terminal/terminal_console.h"

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace orv {

std::string TerminalShortcoming(const char* term) {
  if (!term || !*term) return "the terminal type TERM is not set";
  const std::string name = std::string("TERM=") + term;
  // The description alone is read, from a terminal descriptor that curses does not
  // write to; the terminal itself is not touched.
  TERMINAL* before = cur_term;
  int found = 0;
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const bool read_ok = setupterm(term, null_fd, &found) == OK;
  if (null_fd >= 0) ::close(null_fd);
  if (!read_ok) {
    set_curterm(before);
    return found == -1 ? name + ": no terminal descriptions (terminfo) were found"
                       : name + " is a type this computer does not know";
  }
  const char* cup = tigetstr("cup");
  const bool cursor_addressing = cup && cup != reinterpret_cast<char*>(-1) && *cup;
  const bool printing = tigetflag("hc") > 0;
  const bool generic_type_flag = tigetflag("gn") > 0;
  del_curterm(cur_term);
  set_curterm(before);
  if (printing) return name + " is a printing terminal";
  if (generic_type_flag) return name + " is a generic type";
  if (!cursor_addressing) return name + " has no cursor addressing";
  return {};
}

}  // namespace orv
