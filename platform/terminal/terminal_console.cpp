#include "platform/terminal/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string_view>

#include "platform/display_kind.h"
#include "platform/screen/cp437.h"
#include "platform/screen/screen.h"
#include "platform/terminal/term_keys.h"
#include "platform/time/host_clock.h"

// curses last: it is C, and without NCURSES_NOMACROS its macros (clear, erase, move,
// refresh ...) would clash with ordinary C++ names.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace orv {

// ---------------------------------------------------------------------------------
// Pure parts: how attributes look, the screen as text.

CellLook LookOf(std::uint8_t attr, bool mono) {
  CellLook l;
  l.blink = (attr & 0x80) != 0;
  l.bright = (attr & 0x08) != 0;
  if (!mono) {
    l.fg = attr & 0x0F;
    l.bg = (attr >> 4) & 0x07;
    return l;
  }
  // The monochrome adapter knows normal, underlined, reverse and invisible, each
  // possibly bright and blinking.
  int fg = attr & 0x07;
  int bg = (attr >> 4) & 0x07;
  l.fg = l.bright ? 15 : 7;
  l.bg = 0;
  if (bg == 7 && fg == 0) {
    l.reverse = true;
  } else if (fg == 0 && bg == 0) {
    l.hidden = true;
  } else if (fg == 1 && bg == 0) {
    l.underline = true;
  }
  return l;
}

namespace {

// A glyph outside ASCII as plain ASCII: frames as + - |, shades as :, other blocks
// as #, others "?".
char AsciiGlyph(char32_t cp);

}  // namespace

std::string ScreenAsText(const Screen& s, bool utf8) {
  std::string out;
  std::size_t keep = 0;  // length of out up to the last row with text
  for (int row = 1; row <= kScreenRows; ++row) {
    int last = 0;
    for (int col = 1; col <= kScreenCols; ++col) {
      std::uint8_t ch = s.At(col, row).ch;
      if (ch != ' ' && ch != 0 && ch != 0xFF) last = col;
    }
    for (int col = 1; col <= last; ++col) {
      const char32_t cp = Cp437ToUnicode(s.At(col, row).ch);
      if (utf8)
        AppendUtf8(out, cp);
      else
        out += AsciiGlyph(cp);
    }
    out += '\n';
    if (last > 0) keep = out.size();
  }
  out.resize(keep);
  return out;
}

namespace {

// ---------------------------------------------------------------------------------
// What the signal handlers and the exit hook need to put the terminal back. Plain
// data, set up before curses takes the terminal; the handlers use only write() and
// tcsetattr(), which may be called from a signal handler.

struct TerminalRestore {
  volatile std::sig_atomic_t armed = 0;
  int fd = -1;
  struct termios shell_mode {};
  char sequence[512] = {};  // mouse off, attributes off, cursor on, normal screen
  std::size_t sequence_len = 0;
};

TerminalRestore g_restore;
volatile std::sig_atomic_t g_resized = 0;
int g_wake[2] = {-1, -1};  // written by the resize handler to end a poll at once
bool g_running = false;    // one terminal console at a time

void RestoreTerminalNow() {
  if (!g_restore.armed) return;
  g_restore.armed = 0;
  if (g_restore.sequence_len > 0) {
    ssize_t ignored = ::write(g_restore.fd, g_restore.sequence, g_restore.sequence_len);
    (void)ignored;
  }
  ::tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.shell_mode);
}

void OnEndingSignal(int sig) {
  int saved = errno;
  RestoreTerminalNow();
  errno = saved;
  // The handler was installed to run once (SA_RESETHAND): raised again, the signal
  // takes its normal course as soon as this handler returns.
  ::raise(sig);
}

void OnResize(int) {
  int saved = errno;
  g_resized = 1;
  if (g_wake[1] >= 0) {
    char b = 1;
    ssize_t ignored = ::write(g_wake[1], &b, 1);
    (void)ignored;
  }
  errno = saved;
}

void RestoreAtExit() { RestoreTerminalNow(); }

// The signals whose normal course ends the program.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGILL,  SIGPIPE, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGSYS,  SIGTRAP};
constexpr std::size_t kSignalCount = std::size(kEndingSignals);

// The code page's glyphs drawn without Unicode, where the terminal's character set
// has none of them: line drawing and blocks from the terminal's alternate set (named
// by their letters there), else a question mark. The shades are the checkerboard and
// the solid blocks the block, so that the two stay apart also on a terminal whose set
// lacks the block (curses then draws "#" for it, and ":" for a missing checkerboard):
// the field editor marks the free part of a field with the one while typing and with
// the other while editing in place.
struct AcsEntry {
  char32_t cp;
  char acs;
};
constexpr AcsEntry kAcs[] = {
    {0x2500, 'q'}, {0x2550, 'q'}, {0x2502, 'x'}, {0x2551, 'x'}, {0x250C, 'l'}, {0x2554, 'l'},
    {0x2552, 'l'}, {0x2553, 'l'}, {0x2510, 'k'}, {0x2557, 'k'}, {0x2555, 'k'}, {0x2556, 'k'},
    {0x2514, 'm'}, {0x255A, 'm'}, {0x2558, 'm'}, {0x2559, 'm'}, {0x2518, 'j'}, {0x255D, 'j'},
    {0x255B, 'j'}, {0x255C, 'j'}, {0x251C, 't'}, {0x2560, 't'}, {0x255E, 't'}, {0x255F, 't'},
    {0x2524, 'u'}, {0x2563, 'u'}, {0x2561, 'u'}, {0x2562, 'u'}, {0x252C, 'w'}, {0x2566, 'w'},
    {0x2564, 'w'}, {0x2565, 'w'}, {0x2534, 'v'}, {0x2569, 'v'}, {0x2567, 'v'}, {0x2568, 'v'},
    {0x253C, 'n'}, {0x256C, 'n'}, {0x256A, 'n'}, {0x256B, 'n'}, {0x2591, 'a'}, {0x2592, 'a'},
    {0x2593, 'a'}, {0x2588, '0'}, {0x2584, '0'}, {0x258C, '0'}, {0x2590, '0'}, {0x2580, '0'},
    {0x25A0, '0'}, {0x00B7, '~'}, {0x2219, '~'}, {0x2022, '~'}, {0x00B0, 'f'}, {0x00B1, 'g'},
    {0x2264, 'y'}, {0x2265, 'z'}, {0x03C0, '{'}, {0x00A3, '}'}, {0x25BA, '+'}, {0x2192, '+'},
    {0x25C4, ','}, {0x2190, ','}, {0x25B2, '-'}, {0x2191, '-'}, {0x25BC, '.'}, {0x2193, '.'},
};

chtype NarrowGlyph(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<chtype>(cp);
  if (cp == 0x00A0) return ' ';
  for (const AcsEntry& e : kAcs)
    if (e.cp == cp) return NCURSES_ACS(e.acs);
  return '?';
}

char AsciiGlyph(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<char>(cp);
  if (cp == 0x00A0) return ' ';
  if (cp >= 0x2500 && cp <= 0x257F) {
    for (const AcsEntry& e : kAcs)
      if (e.cp == cp) return e.acs == 'q' ? '-' : e.acs == 'x' ? '|' : '+';
    return '+';
  }
  if (cp >= 0x2591 && cp <= 0x2593) return ':';  // the shades, as curses draws them
  if (cp >= 0x2580 && cp <= 0x259F) return '#';
  return '?';
}

bool LocaleIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

// Takes the character set of the user's LC_CTYPE. Returns whether the terminal is
// spoken to in UTF-8; under any other set (the "C" locale's ASCII included) only what
// that set holds is sent, and the frames come from the terminal's line-drawing set.
bool ChooseCharacterSet() {
  if (!std::setlocale(LC_CTYPE, "")) std::setlocale(LC_CTYPE, "C");
  return LocaleIsUtf8();
}

// PC colour numbers (blue 1, green 2, cyan 3, red 4 ...) to curses ones (red 1,
// green 2, yellow 3, blue 4 ...).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Ctrl-\, the terminal's quit key.
constexpr KeyCode kCtrlBackslash = 0x2B1C;

// Whether a terminal description belongs to xterm or one of the many terminals that
// describe themselves as it; these take the request to resize the window.
bool XtermLike(std::string_view term) { return term.rfind("xterm", 0) == 0; }

struct Frame {
  std::array<Cell, kScreenCols * kScreenRows> cells{};
  int cursor_col = 1, cursor_row = 1;
  bool cursor_visible = true;
};

class TerminalConsole : public Console {
 public:
  TerminalConsole() = default;
  ~TerminalConsole() override;
  bool Start();
  // Why Start failed although there is a terminal (exit_status 0: it did not).
  const TerminalRefusal& Refusal() const { return refusal_; }

  bool KeyWaiting() override;
  KeyCode TakeKey() override;
  void DiscardTypeAhead() override;
  void Idle() override;
  bool MousePresent() override { return mouse_; }

  std::int64_t Millis() override { return HostMillis(); }
  void Delay(int ms) override;
  CivilTime Now() override { return HostNow(); }

  void Sound(int hz) override;
  void NoSound() override { sounding_ = false; }

  void Present(const Screen& s) override;
  void Flush(const Screen& s) override;
  int VideoMode() override { return video_mode_; }

  void Suspend() override;
  void Resume(const Screen& s) override;
  void Finish(const Screen& s) override;
  bool ShowAfterScreen(std::string_view line) override;

 private:
  bool Drawing() const { return curses_on_ && !suspended_; }
  // Whether the terminal does not show the latest screen.
  bool Stale() const { return dirty_ || pending_ != nullptr; }
  void Capture(const Screen& s);
  // Shows the captured screen; `may_wait`: a terminal too small waits to be resized.
  void Draw(bool may_wait = true);
  void PutCell(int col, int row, const Cell& c);
  // Waits for input, a resize or `ms` (-1: no limit), then takes what arrived.
  void Wait(int ms);
  void ReadInput();
  void TakeResize();
  bool TooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }
  // Shows the size message until the terminal is large enough. Esc, Ctrl-C or the quit key
  // there end the program: at the start by returning its exit status (1, 130, 131),
  // later by raising the signal the key stands for. 0: the terminal is large enough.
  int WaitForSize(bool at_start);
  void WriteRaw(std::string_view bytes);
  void SetCursor(bool visible);
  void SetUpColours();
  void BuildGlyphs();
  void BuildRestoreSequence();
  void InstallSignals();
  void RemoveSignals();
  void EndCurses();
  void Close();

  TerminalRefusal refusal_;
  std::string term_;            // the terminal's type, as TERM names it
  bool size_given_up_ = false;  // ended at the size message; the program is on its way out
  bool sizing_ = false;         // the size message is shown
  int in_fd_ = -1;   // non-blocking, for reading keys
  int out_fd_ = -1;  // blocking, for curses' output
  std::FILE* in_file_ = nullptr;
  std::FILE* out_file_ = nullptr;
  SCREEN* screen_ = nullptr;
  struct termios shell_mode_ {};
  bool curses_on_ = false;
  bool suspended_ = false;
  bool finished_ = false;
  bool screen_as_text_ = false;    // the last screen was written out as text at the end
  bool alternate_screen_ = false;  // the terminal restores its own text on leaving
  bool input_ended_ = false;       // the terminal has hung up
  bool esc_ready_ = false;
  bool mouse_ = false;
  bool utf8_ = true;
  bool mono_ = false;       // drawn in monochrome attributes
  bool colours16_ = false;  // colours 8-15 exist, one pair per fg 0-15 x bg 0-7
  int video_mode_ = kVideoColour;
  int cursor_state_ = -1;  // what curs_set was last given
  std::array<wchar_t, 256> wide_{};
  std::array<bool, 256> has_wide_{};
  std::array<chtype, 256> narrow_{};

  TermKeyDecoder decoder_;
  std::deque<KeyCode> keys_;

  Frame want_, shown_;
  bool have_want_ = false;
  bool shown_valid_ = false;
  bool dirty_ = false;
  const Screen* want_screen_ = nullptr;
  std::uint64_t want_version_ = 0;
  // A screen presented between two frames: its cells are copied only when it is drawn.
  const Screen* pending_ = nullptr;
  std::int64_t last_draw_ms_ = 0;

  bool sounding_ = false;
  std::int64_t last_beep_ms_ = -kBeepGapMs;

  std::string old_ctype_;  // the character set the program had before
  bool locale_changed_ = false;

  std::array<struct sigaction, kSignalCount> old_ending_{};
  std::array<bool, kSignalCount> caught_{};
  struct sigaction old_resize_ {};
};

bool TerminalConsole::Start() {
  in_fd_ = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (in_fd_ < 0) return false;
  out_fd_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (out_fd_ < 0 || ::tcgetattr(out_fd_, &shell_mode_) != 0) return false;
  const char* term = std::getenv("TERM");
  term_ = term ? term : "";
  // Refused before the terminal is changed in any way: a program that goes on with a
  // screen nobody sees would still take typed keys for answers.
  if (const std::string lack = TerminalShortcoming(term); !lack.empty()) {
    refusal_.exit_status = 2;
    refusal_.message = "cannot show its screen on this terminal (" + lack +
                       "). It needs a terminal with cursor addressing of at least 80 columns "
                       "and 25 rows, such as xterm or the Linux console: set TERM to the "
                       "terminal's type. Keys can also be piped in, without a screen (see --help).";
    return false;
  }

  if (const char* c = std::setlocale(LC_CTYPE, nullptr)) old_ctype_ = c;
  locale_changed_ = true;
  utf8_ = ChooseCharacterSet();
  decoder_ = TermKeyDecoder(utf8_);
  in_file_ = ::fdopen(in_fd_, "r");
  out_file_ = ::fdopen(out_fd_, "w");
  if (!in_file_ || !out_file_) return false;

  // Before curses starts: what the signals did until now, so that only those whose
  // normal course ends the program get our handler, and all are put back at the end.
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &old_ending_[i]);
    caught_[i] = old_ending_[i].sa_handler == SIG_DFL && !(old_ending_[i].sa_flags & SA_SIGINFO);
  }
  ::sigaction(SIGWINCH, nullptr, &old_resize_);

  // The window size from the terminal itself, never from LINES and COLUMNS.
  use_tioctl(TRUE);
  screen_ = newterm(term, out_file_, in_file_);
  if (!screen_) return false;
  curses_on_ = true;
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  keypad(stdscr, FALSE);  // the bytes are decoded here, not by curses
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);

  video_mode_ = VideoModeFromSettings(has_colors());
  mono_ = !has_colors() || video_mode_ != kVideoColour;
  SetUpColours();
  BuildGlyphs();
  alternate_screen_ = [] {
    const char* s = tigetstr("rmcup");
    return s && s != reinterpret_cast<char*>(-1) && *s;
  }();
  // xterm's mouse reports where the terminal description knows them.
  const char* kmous = tigetstr("kmous");
  mouse_ = kmous && kmous != reinterpret_cast<char*>(-1) && *kmous;

  BuildRestoreSequence();
  g_restore.fd = out_fd_;
  g_restore.shell_mode = shell_mode_;
  g_restore.armed = 1;
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(RestoreAtExit) == 0;
  InstallSignals();

  if (mouse_) WriteRaw("\033[?1000h\033[?1006h");
  SetCursor(false);
  // Before the program starts: a terminal that stays too small can be left from here,
  // with nothing done.
  if (TooSmall()) {
    if (const int status = WaitForSize(true); status != 0) {
      refusal_.exit_status = status;
      refusal_.message = status == 1
                             ? "ended at the terminal size message; nothing was changed"
                             : "interrupted at the terminal size message; nothing was changed";
      return false;
    }
  }
  return true;
}

void TerminalConsole::SetUpColours() {
  if (!has_colors()) return;
  start_color();
  // Pair 0, and whatever lies outside the 80 x 25 cells, is light grey on black.
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  if (COLORS >= 16 && COLOR_PAIRS >= 1 + 16 * 8) {
    colours16_ = true;
    for (int fg = 0; fg < 16; ++fg)
      for (int bg = 0; bg < 8; ++bg)
        init_pair(static_cast<short>(1 + fg * 8 + bg),
                  static_cast<short>(kCursesColour[fg & 7] + (fg & 8)), kCursesColour[bg]);
    return;
  }
  // Eight colours: bright foregrounds are bold. The 64 pairs are numbered so that
  // light grey on black falls on pair 0, which assume_default_colors has set.
  for (int f = 0; f < 8; ++f)
    for (int b = 0; b < 8; ++b) {
      int pair = (f * 8 + b + 8) % 64;
      if (pair != 0 && pair < COLOR_PAIRS)
        init_pair(static_cast<short>(pair), static_cast<short>(f), static_cast<short>(b));
    }
}

void TerminalConsole::BuildGlyphs() {
  for (int ch = 0; ch < 256; ++ch) {
    char32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(ch));
    wide_[ch] = static_cast<wchar_t>(cp);
    bool ok = utf8_ || cp < 0x80;
    if (!ok) {
      char buf[MB_LEN_MAX];
      std::mbstate_t st{};
      ok = std::wcrtomb(buf, static_cast<wchar_t>(cp), &st) != static_cast<std::size_t>(-1);
    }
    has_wide_[ch] = ok;
    narrow_[ch] = NarrowGlyph(cp);
  }
}

void TerminalConsole::BuildRestoreSequence() {
  std::string seq;
  if (mouse_) seq += "\033[?1006l\033[?1000l";
  for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
    const char* s = tigetstr(cap);
    if (s && s != reinterpret_cast<char*>(-1)) seq += s;
  }
  if (seq.size() >= sizeof g_restore.sequence) seq.clear();
  std::memcpy(g_restore.sequence, seq.data(), seq.size());
  g_restore.sequence_len = seq.size();
}

void TerminalConsole::InstallSignals() {
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnEndingSignal;
  sa.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < kSignalCount; ++i)
    if (caught_[i]) ::sigaction(kEndingSignals[i], &sa, nullptr);
  struct sigaction rs {};
  sigemptyset(&rs.sa_mask);
  rs.sa_handler = OnResize;
  rs.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &rs, nullptr);
}

void TerminalConsole::RemoveSignals() {
  for (std::size_t i = 0; i < kSignalCount; ++i)
    if (caught_[i]) ::sigaction(kEndingSignals[i], &old_ending_[i], nullptr);
  ::sigaction(SIGWINCH, &old_resize_, nullptr);
}

void TerminalConsole::WriteRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TerminalConsole::SetCursor(bool visible) {
  int want = visible ? 1 : 0;
  if (cursor_state_ == want) return;
  curs_set(want);
  cursor_state_ = want;
}

// ---------------------------------------------------------------------------------
// Keyboard.

void TerminalConsole::ReadInput() {
  if (in_fd_ >= 0 && !input_ended_) {
    char buf[1024];
    for (;;) {
      ssize_t n = ::read(in_fd_, buf, sizeof buf);
      if (n > 0) {
        decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), Millis());
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      input_ended_ = true;  // hung up: no key will come any more
      break;
    }
  }
  for (KeyCode k : decoder_.Poll(Millis())) {
    // Ctrl-C is the terminal's interrupt key, here as in any terminal program: it is
    // never a key of the program's, it stops the program as the interrupt signal does
    // (at its next safe point, or as the signal's own course). The size message looks
    // at it itself.
    if (k == key::kCtrlC && !sizing_) {
      ::raise(SIGINT);
      continue;
    }
    keys_.push_back(k);
  }
}

bool TerminalConsole::KeyWaiting() {
  ReadInput();
  return !keys_.empty() || esc_ready_;
}

KeyCode TerminalConsole::TakeKey() {
  if (keys_.empty()) ReadInput();
  if (!keys_.empty()) {
    KeyCode k = keys_.front();
    keys_.pop_front();
    return k;
  }
  esc_ready_ = false;
  return key::kEsc;
}

void TerminalConsole::DiscardTypeAhead() {
  ReadInput();
  keys_.clear();
}

void TerminalConsole::Wait(int ms) {
  pollfd fds[2];
  int n = 0;
  if (!input_ended_) fds[n++] = {in_fd_, POLLIN, 0};
  if (g_wake[0] >= 0) fds[n++] = {g_wake[0], POLLIN, 0};
  int due = decoder_.MsUntilDue(Millis());
  if (due >= 0 && (ms < 0 || due < ms)) ms = due;
  if (n == 0) {
    if (ms > 0) ::usleep(static_cast<useconds_t>(ms) * 1000);
  } else if (::poll(fds, static_cast<nfds_t>(n), ms) < 0 && errno != EINTR) {
    if (ms > 0) ::usleep(static_cast<useconds_t>(ms) * 1000);
  }
  if (g_wake[0] >= 0) {
    char drain[64];
    while (::read(g_wake[0], drain, sizeof drain) > 0) {
    }
  }
  ReadInput();
  TakeResize();
}

void TerminalConsole::Idle() {
  if (Stale()) Draw();
  TakeResize();
  if (!keys_.empty() || esc_ready_) return;
  Wait(kIdleMs);
  if (Stale()) Draw();  // resized meanwhile
  // With the terminal gone no key will ever come: the waiting program gets Esc, so
  // that it comes to its end instead of waiting for ever.
  if (input_ended_ && keys_.empty()) esc_ready_ = true;
}

void TerminalConsole::Delay(int ms) {
  if (Stale()) Draw();
  std::int64_t end = Millis() + (ms > 0 ? ms : 0);
  for (std::int64_t left = end - Millis(); left > 0; left = end - Millis()) {
    Wait(static_cast<int>(left));
    if (Stale()) Draw();  // resized meanwhile
  }
}

// ---------------------------------------------------------------------------------
// Speaker.

void TerminalConsole::Sound(int hz) {
  if (hz <= 0) {
    NoSound();
    return;
  }
  if (sounding_) return;
  sounding_ = true;
  std::int64_t now = Millis();
  if (!Drawing() || now - last_beep_ms_ < kBeepGapMs) return;
  last_beep_ms_ = now;
  beep();
}

// ---------------------------------------------------------------------------------
// Display.

void TerminalConsole::Capture(const Screen& s) {
  pending_ = nullptr;
  if (have_want_ && &s == want_screen_ && s.Version() == want_version_) return;
  // A busy program presents on every record: the cells are copied in one go where
  // the screen holds them row by row, as it does.
  const Cell* first = &s.At(1, 1);
  if (&s.At(kScreenCols, kScreenRows) == first + want_.cells.size() - 1) {
    std::copy_n(first, want_.cells.size(), want_.cells.begin());
  } else {
    for (int row = 1; row <= kScreenRows; ++row)
      for (int col = 1; col <= kScreenCols; ++col)
        want_.cells[(row - 1) * kScreenCols + (col - 1)] = s.At(col, row);
  }
  want_.cursor_col = s.CursorCol();
  want_.cursor_row = s.CursorRow();
  want_.cursor_visible = s.CursorVisible();
  want_screen_ = &s;
  want_version_ = s.Version();
  have_want_ = true;
  dirty_ = true;
}

void TerminalConsole::Present(const Screen& s) {
  if (finished_) return;
  // A busy program presents on every record: until the next frame is due the screen
  // is only noted, and its cells are taken when it is drawn.
  if (Drawing() && Millis() - last_draw_ms_ < kFrameMs) {
    pending_ = &s;
    return;
  }
  Capture(s);
  if (!Drawing()) return;
  TakeResize();
  if (dirty_ && Millis() - last_draw_ms_ >= kFrameMs) Draw();
}

void TerminalConsole::Flush(const Screen& s) {
  if (finished_) return;
  Capture(s);
  Draw();
}

void TerminalConsole::PutCell(int col, int row, const Cell& c) {
  CellLook look = LookOf(c.attr, mono_);
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (look.blink) attrs |= A_BLINK;
  if (mono_) {
    if (look.bright) attrs |= A_BOLD;
    if (look.underline) attrs |= A_UNDERLINE;
    if (look.reverse) attrs |= A_REVERSE;
  } else if (colours16_) {
    pair = static_cast<short>(1 + look.fg * 8 + look.bg);
  } else {
    pair = static_cast<short>((kCursesColour[look.fg & 7] * 8 + kCursesColour[look.bg] + 8) % 64);
    if (pair >= COLOR_PAIRS) pair = 0;
    if (look.bright) attrs |= A_BOLD;
  }
  std::uint8_t ch = look.hidden ? ' ' : c.ch;
  if (has_wide_[ch]) {
    wchar_t text[2] = {wide_[ch], 0};
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    // The bottom-right cell cannot move the cursor on; curses still draws it.
    mvwadd_wch(stdscr, row, col, &cc);
  } else {
    mvwaddch(stdscr, row, col, narrow_[ch] | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
  }
}

void TerminalConsole::Draw(bool may_wait) {
  if (pending_) Capture(*pending_);
  if (!Drawing() || !have_want_) return;
  ReadInput();  // keys are taken while drawing, so that each byte's time is close to true
  TakeResize();
  if (TooSmall()) {
    if (!may_wait || size_given_up_) return;
    WaitForSize(false);
  }
  if (!Drawing()) return;
  bool full = !shown_valid_;
  if (full) werase(stdscr);
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenCols; ++col) {
      const Cell& c = want_.cells[row * kScreenCols + col];
      if (full || !(shown_.cells[row * kScreenCols + col] == c)) PutCell(col, row, c);
    }
  int col = std::clamp(want_.cursor_col, 1, kScreenCols) - 1;
  int row = std::clamp(want_.cursor_row, 1, kScreenRows) - 1;
  wmove(stdscr, row, col);
  SetCursor(want_.cursor_visible);
  wnoutrefresh(stdscr);
  doupdate();
  shown_ = want_;
  shown_valid_ = true;
  dirty_ = false;
  last_draw_ms_ = Millis();
}

void TerminalConsole::TakeResize() {
  if (!g_resized || !Drawing()) return;
  g_resized = 0;
  struct winsize ws {};
  if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  clearok(curscr, TRUE);
  shown_valid_ = false;
  dirty_ = have_want_;
}

int TerminalConsole::WaitForSize(bool at_start) {
  struct Sizing {
    bool& on;
    explicit Sizing(bool& flag) : on(flag) { on = true; }
    ~Sizing() { on = false; }
  } const sizing(sizing_);
  bool asked_to_grow = false;
  while (Drawing() && TooSmall() && !input_ended_) {
    if (!asked_to_grow && XtermLike(term_)) {
      // xterm's request to resize the window to rows x columns; terminals that do not
      // take it ignore it.
      WriteRaw("\033[8;" + std::to_string(std::max(LINES, kScreenRows)) + ";" +
               std::to_string(std::max(COLS, kScreenCols)) + "t");
      asked_to_grow = true;
    }
    werase(stdscr);
    SetCursor(false);
    // The message, broken into lines as wide as the terminal allows.
    const std::string message = TooSmallMessage(COLS, LINES);
    std::string_view text = message;
    int width = std::max(COLS, 1);
    for (int row = 0; row < LINES && !text.empty(); ++row) {
      std::size_t take = std::min<std::size_t>(text.size(), static_cast<std::size_t>(width));
      if (take < text.size()) {
        std::size_t space = text.substr(0, take + 1).rfind(' ');
        if (space != std::string_view::npos && space > 0) take = space;
      }
      mvwaddnstr(stdscr, row, 0, text.data(), static_cast<int>(take));
      text.remove_prefix(take);
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    wnoutrefresh(stdscr);
    doupdate();
    std::size_t before = keys_.size();
    Wait(250);
    // Keys typed at the message were typed blind: they are not the program's, except
    // those that end it.
    KeyCode ending = key::kNone;
    for (std::size_t i = before; i < keys_.size() && ending == key::kNone; ++i)
      if (keys_[i] == key::kEsc || keys_[i] == key::kCtrlC || keys_[i] == kCtrlBackslash)
        ending = keys_[i];
    keys_.resize(before);
    if (ending != key::kNone) {
      const int signal = ending == kCtrlBackslash ? SIGQUIT : SIGINT;
      // At the start nothing has happened yet: Esc is "not done", the control keys
      // end the program as their signals would.
      if (at_start) return ending == key::kEsc ? 1 : 128 + signal;
      size_given_up_ = true;
      ::raise(signal);
      return 128 + signal;
    }
  }
  shown_valid_ = false;
  return 0;
}

// ---------------------------------------------------------------------------------
// Leaving and re-entering, and the end.

void TerminalConsole::Suspend() {
  if (!Drawing()) return;
  if (Stale()) Draw();
  if (mouse_) WriteRaw("\033[?1006l\033[?1000l");
  def_prog_mode();
  endwin();
  g_restore.armed = 0;  // the terminal is in its normal state while the child runs
  suspended_ = true;
}

void TerminalConsole::Resume(const Screen& s) {
  if (!suspended_ || finished_) {
    Flush(s);
    return;
  }
  suspended_ = false;
  g_restore.armed = 1;
  reset_prog_mode();
  if (mouse_) WriteRaw("\033[?1000h\033[?1006h");
  // The terminal may have changed size while the child had it.
  g_resized = 1;
  TakeResize();
  clearok(curscr, TRUE);
  shown_valid_ = false;
  cursor_state_ = -1;
  have_want_ = false;
  Flush(s);
}

void TerminalConsole::EndCurses() {
  if (!curses_on_) return;
  if (!suspended_) {
    if (mouse_) WriteRaw("\033[?1006l\033[?1000l");
    SetCursor(true);
    endwin();
  }
  curses_on_ = false;
  suspended_ = false;
  delscreen(screen_);
  screen_ = nullptr;
  ::tcsetattr(out_fd_, TCSADRAIN, &shell_mode_);
  g_restore.armed = 0;
  RemoveSignals();
}

void TerminalConsole::Close() {
  if (in_file_)
    std::fclose(in_file_);
  else if (in_fd_ >= 0)
    ::close(in_fd_);
  if (out_file_)
    std::fclose(out_file_);
  else if (out_fd_ >= 0)
    ::close(out_fd_);
  in_file_ = out_file_ = nullptr;
  in_fd_ = out_fd_ = -1;
}

void TerminalConsole::Finish(const Screen& s) {
  if (finished_) return;
  bool show_text = alternate_screen_ && curses_on_;
  if (Drawing()) {
    Capture(s);
    Draw(false);  // the end waits for nothing, not even a larger terminal
  }
  EndCurses();
  finished_ = true;
  // The terminal has put back what it showed before the program; the program's
  // last screen follows it, as the old machine left it in view.
  if (show_text) WriteRaw(ScreenAsText(s, utf8_));
  screen_as_text_ = show_text;
}

bool TerminalConsole::ShowAfterScreen(std::string_view line) {
  if (!finished_ || out_fd_ < 0) return false;
  // The terminal is back in its own mode. The text of the last screen ends with a line
  // break; a screen left as drawn has the cursor on its bottom row, which stays.
  // Appended: g++ 12 at -O3 warns on a literal + a string (-Wrestrict).
  std::string text(screen_as_text_ ? "" : "\n");
  text.append(line).append("\n");
  WriteRaw(text);
  return true;
}

TerminalConsole::~TerminalConsole() {
  EndCurses();
  Close();
  if (locale_changed_ && !old_ctype_.empty()) std::setlocale(LC_CTYPE, old_ctype_.c_str());
  g_running = false;
}

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole(TerminalRefusal* refused) {
  if (g_running) return nullptr;
  g_running = true;
  auto con = std::make_unique<TerminalConsole>();
  if (!con->Start()) {
    if (refused) *refused = con->Refusal();
    return nullptr;  // the destructor lets go of what was taken
  }
  return con;
}

std::string TooSmallMessage(int cols, int rows) {
  return "This program needs a terminal of at least " + std::to_string(kScreenCols) +
         " columns and " + std::to_string(kScreenRows) + " rows; this one has " +
         std::to_string(cols) + " columns and " + std::to_string(rows) +
         " rows. Please make it larger, or press Esc to end.";
}

}  // namespace orv
