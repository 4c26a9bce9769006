#include "platform/terminal/terminal_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/screen.h"
#include "support/tmux_session.h"

namespace orv {
namespace {

// ---------------------------------------------------------------------------------
// How attributes look.

struct LookCase {
  std::uint8_t attr;
  bool mono;
  CellLook look;
};

class AttributeLooks : public ::testing::TestWithParam<LookCase> {};

TEST_P(AttributeLooks, AsTheAdapterShowsThem) {
  EXPECT_EQ(LookOf(GetParam().attr, GetParam().mono), GetParam().look)
      << "attribute " << std::hex << int(GetParam().attr) << (GetParam().mono ? " mono" : "");
}

CellLook Colour(int fg, int bg, bool blink = false) {
  CellLook l;
  l.fg = fg;
  l.bg = bg;
  l.bright = fg >= 8;
  l.blink = blink;
  return l;
}

CellLook Mono(bool bright, bool blink, bool underline, bool reverse, bool hidden) {
  CellLook l;
  l.fg = bright ? 15 : 7;
  l.bg = 0;
  l.bright = bright;
  l.blink = blink;
  l.underline = underline;
  l.reverse = reverse;
  l.hidden = hidden;
  return l;
}

INSTANTIATE_TEST_SUITE_P(
    Colour, AttributeLooks,
    ::testing::Values(LookCase{0x07, false, Colour(7, 0)}, LookCase{0x1E, false, Colour(14, 1)},
                    LookCase{0x4F, false, Colour(15, 4)}, LookCase{0x70, false, Colour(0, 7)},
                    LookCase{0x08, false, Colour(8, 0)}, LookCase{0x8C, false, Colour(12, 0, true)},
                    LookCase{0xF1, false, Colour(1, 7, true)}));

INSTANTIATE_TEST_SUITE_P(
    Monochrome, AttributeLooks,
    ::testing::Values(LookCase{0x07, true, Mono(false, false, false, false, false)},
                    LookCase{0x0F, true, Mono(true, false, false, false, false)},
                    LookCase{0x01, true, Mono(false, false, true, false, false)},
                    LookCase{0x09, true, Mono(true, false, true, false, false)},
                    LookCase{0x70, true, Mono(false, false, false, true, false)},
                    LookCase{0xF0, true, Mono(false, true, false, true, false)},
                    LookCase{0x00, true, Mono(false, false, false, false, true)},
                    LookCase{0x08, true, Mono(true, false, false, false, true)},
                    LookCase{0x87, true, Mono(false, true, false, false, false)},
                    // Colours without a monochrome meaning show as normal text.
                    LookCase{0x1E, true, Mono(true, false, false, false, false)},
                    LookCase{0x4F, true, Mono(true, false, false, false, false)}));

// ---------------------------------------------------------------------------------
// The screen left behind as text.

TEST(ScreenAsText, GlyphsTrimmedRowsAndNoTrailingEmptyRows) {
  Screen s;
  s.FastWrite("\xC9\xCD\xBB \x01 \x0A\x7F", 1, 1, 0x1F);  // frame, smile, the LF glyph, house
  s.FastWrite("Total \x9C 12", 3, 5, 0x07);
  s.FastWrite("   ", 4, 1, 0x70);  // blanks alone, even in colour, are no text
  EXPECT_EQ(ScreenAsText(s),
            "\u2554\u2550\u2557 \u263A \u25D9\u2302\n"
            "\n"
            "    Total \u00A3 12\n");
}

TEST(ScreenAsText, LastRowAndLastColumnAreKept) {
  Screen s;
  s.FastWrite("END", 25, 78, 0x4F);
  std::string text = ScreenAsText(s);
  EXPECT_EQ(text, std::string(24, '\n') + std::string(77, ' ') + "END\n");
}

TEST(ScreenAsText, InAsciiFramesAreLinesAndCornersAndTheRestIsAQuestionMark) {
  Screen s;
  // Blocks are "#", shades ":" (a field's blocks and its in-place shades stay apart).
  s.FastWrite("\xC9\xCD\xBB \xDA\xC4\xBF \xB3\xBA \xC5\xCE \xDB\xDC \xB0\xB1\xB2", 1, 1, 0x1F);
  s.FastWrite("Caf\x82 \x9C 12\xFF", 2, 1, 0x07);  // FF is the code page's blank
  EXPECT_EQ(ScreenAsText(s, false), "+-+ +-+ || ++ ## :::\nCaf? ? 12\n");
}

TEST(ScreenAsText, BlankScreenIsNoText) {
  Screen s;
  s.Fill(Rect{1, 1, kScreenCols, kScreenRows}, 0, 0x17);
  EXPECT_EQ(ScreenAsText(s), "");
}

// ---------------------------------------------------------------------------------
// Terminals that cannot show the screen, and the message for one too small.

TEST(TerminalShortcoming, TerminalsWithoutCursorAddressingOrUnknownAreNamed) {
  struct Case {
    const char* term;
    const char* lack;  // empty: it can show the screen
  } const kCases[] = {
      {"xterm", ""},
      {"vt100", ""},
      {"linux", ""},
      {"dumb", "TERM=dumb has no cursor addressing"},
      {"no-such-terminal", "TERM=no-such-terminal is a type this computer does not know"},
      {"", "the terminal type TERM is not set"},
  };
  for (const Case& c : kCases) EXPECT_EQ(TerminalShortcoming(c.term), c.lack) << c.term;
  EXPECT_EQ(TerminalShortcoming(nullptr), "the terminal type TERM is not set");
}

TEST(TooSmallMessage, SaysThePresentSizeWhatIsNeededAndHowToLeave) {
  EXPECT_EQ(TooSmallMessage(80, 24),
            "This program needs a terminal of at least 80 columns and 25 rows; this one has 80 "
            "columns and 24 rows. Please make it larger, or press Esc to end.");
}

// ---------------------------------------------------------------------------------
// The console in a real terminal: the test runs itself inside tmux as the program.

constexpr char kLogVariable[] = "ORV_TERMINAL_TEST_LOG";

void LogLine(std::FILE* log, const std::string& line) {
  std::fputs((line + "\n").c_str(), log);
  std::fflush(log);
}

// The program inside tmux: draws a screen, writes every key it gets to the log, ends
// on 'q' with a last message.
[[noreturn]] void RunTerminalProgram(const char* log_path) {
  std::FILE* log = std::fopen(log_path, "w");
  if (!log) std::_Exit(4);
  TerminalRefusal refused;
  std::unique_ptr<Console> con = MakeTerminalConsole(&refused);
  if (!con) {
    LogLine(log, refused.exit_status != 0
                     ? "refused " + std::to_string(refused.exit_status) + ": " + refused.message
                     : "no console");
    std::exit(refused.exit_status != 0 ? refused.exit_status : 3);
  }
  Screen s;
  s.SetTextAttr(0x1F);
  s.ClrScr();
  s.FastWrite("\xC9\xCD\xCD Terminal test \xCD\xCD\xBB", 1, 1, 0x1E);
  s.FastWrite("Caf\x82 \x9C 1\xF8", 2, 1, 0x1F);
  s.GotoXY(5, 10);
  con->Flush(s);
  LogLine(log, "ready");
  for (;;) {
    while (!con->KeyWaiting()) {
      con->Present(s);
      con->Idle();
    }
    KeyCode k = con->TakeKey();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", k);
    LogLine(log, buf);
    s.FastWrite(std::string("Last key ") + buf, 3, 1, 0x1F);
    if (k == key::ForChar('q')) break;
  }
  s.FastWrite("Final line.", 25, 1, 0x07);
  con->Finish(s);
  con.reset();
  std::fclose(log);
  std::exit(0);
}

// When started with the log variable set, this binary is the program under test.
[[maybe_unused]] const bool kIsTerminalProgram = [] {
  if (const char* log = std::getenv(kLogVariable)) RunTerminalProgram(log);
  return false;
}();

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TerminalInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!orv::testing::TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    tmux_ = std::make_unique<orv::testing::TmuxSession>("term-test");
    log_ = ::testing::TempDir() + "orv-term-test-" + std::to_string(::getpid()) + ".log";
    std::remove(log_.c_str());
  }
  void TearDown() override {
    tmux_.reset();  // ends its server
    std::remove(log_.c_str());
  }

  std::string Tmux(const std::string& args) { return tmux_->Command(args); }
  // Starts the program; `settings` go before it on its command line ("TERM=dumb").
  // When it has ended, the pane shows its exit status and whether the terminal is back
  // in its normal line mode: "EXIT=0 icanon".
  void Start(const std::string& settings = "", int cols = 80, int rows = 25) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    tmux_->Start(settings + " " + std::string(kLogVariable) + "=" + log_ + " " + exe +
                     "; echo EXIT=$? $(stty -a | grep -o -w -e -icanon -e icanon); sleep 60",
                 cols, rows);
  }
  bool PaneShows(const std::string& text) {
    return WaitFor([&] { return Pane().find(text) != std::string::npos; });
  }
  // Starts the program on a terminal one row short and ends it at the size message.
  void EndAtTheSizeMessage(const std::string& key, const std::string& status) {
    Start("", 80, 24);
    ASSERT_TRUE(PaneShows("80 columns and 24 rows")) << Pane();
    EXPECT_TRUE(PaneShows("at least 80 columns and 25 rows")) << Pane();
    Tmux("send-keys -t t x " + key);  // other keys do nothing there
    EXPECT_TRUE(PaneShows("EXIT=" + status + " icanon")) << Pane();
    EXPECT_EQ(FirstLogLine().rfind("refused " + status + ": ", 0), 0u) << FirstLogLine();
  }
  // The first line of the log, once there is one.
  std::string FirstLogLine() {
    WaitFor([&] { return !LogLines().empty(); });
    auto l = LogLines();
    return l.empty() ? "(nothing)" : l[0];
  }
  std::string Pane(bool escapes = false) {
    return Tmux(std::string("capture-pane -t t -p") + (escapes ? " -e" : ""));
  }
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(log_));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Waits up to five seconds for a condition.
  template <typename F>
  bool WaitFor(F done) {
    for (int i = 0; i < 250; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }
  // Sends one key and returns the code the program logged for it.
  std::string Key(const std::string& tmux_key) {
    std::size_t before = LogLines().size();
    Tmux("send-keys -t t " + tmux_key);
    if (!WaitFor([&] { return LogLines().size() > before; })) return "(none)";
    return LogLines()[before];
  }

  std::unique_ptr<orv::testing::TmuxSession> tmux_;
  std::string log_;
};

TEST_F(TerminalInTmux, DrawsDecodesKeysFollowsSizeAndLeavesTheLastScreen) {
  Start();
  ASSERT_TRUE(WaitFor([&] {
    auto l = LogLines();
    return !l.empty() && (l[0] == "ready" || l[0] == "no console");
  }));
  ASSERT_EQ(LogLines()[0], "ready");

  std::string pane = Pane();
  EXPECT_NE(pane.find("\u2554\u2550\u2550 Terminal test \u2550\u2550\u2557"), std::string::npos)
      << pane;
  EXPECT_NE(pane.find("Caf\u00e9 \u00a3 1\u00b0"), std::string::npos) << pane;
  // Bright yellow on blue: a blue background reaches the terminal.
  std::string coloured = Pane(true);
  EXPECT_NE(coloured.substr(0, coloured.find('\n')).find("44m"), std::string::npos);

  struct Sent {
    const char* tmux;
    const char* code;
  } const kKeys[] = {
      {"Up", "4800"},     {"F1", "3B00"},    {"F10", "4400"},    {"M-d", "2000"},
      {"C-Left", "7300"}, {"BTab", "0F00"},  {"Home", "4700"},   {"DC", "5300"},
      {"Escape", "011B"}, {"Enter", "1C0D"}, {"BSpace", "0E08"}, {"-l \u00e9", "0082"},
  };
  for (const Sent& k : kKeys) EXPECT_EQ(Key(k.tmux), k.code) << k.tmux;

  // Too small: the message, and keys typed at it are thrown away.
  Tmux("resize-window -t t -x 70 -y 25");
  EXPECT_TRUE(WaitFor([&] {
    return Pane().find("needs a terminal of at least 80") != std::string::npos;
  })) << Pane();
  Tmux("send-keys -t t x");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Tmux("resize-window -t t -x 80 -y 25");
  EXPECT_TRUE(WaitFor([&] { return Pane().find("Terminal test") != std::string::npos; })) << Pane();
  EXPECT_EQ(Key("z"), "2C7A");

  // The end: the terminal is back to normal and the last screen stays in view.
  EXPECT_EQ(Key("q"), "1071");
  ASSERT_TRUE(WaitFor([&] { return Pane().find("EXIT=0") != std::string::npos; })) << Pane();
  pane = Pane();
  EXPECT_LT(pane.find("Final line."), pane.find("EXIT=0")) << pane;
  EXPECT_NE(pane.find("Last key 1071"), std::string::npos) << pane;
}

TEST_F(TerminalInTmux, CtrlCIsTheInterruptNeverAKey) {
  Start();
  ASSERT_EQ(FirstLogLine(), "ready");
  EXPECT_EQ(Key("a"), "1E61");
  Tmux("send-keys -t t C-c");
  // The program here leaves the interrupt to its default: it ends by the signal, with
  // the terminal put back, and the program never got the key.
  EXPECT_TRUE(PaneShows("EXIT=130 icanon")) << Pane();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"ready", "1E61"}));
}

TEST_F(TerminalInTmux, ATerminalThatCannotDrawTheScreenIsRefusedAndLeftAlone) {
  Start("TERM=dumb");
  const std::string said = FirstLogLine();
  EXPECT_EQ(said.rfind("refused 2: ", 0), 0u) << said;
  EXPECT_NE(said.find("(TERM=dumb has no cursor addressing)"), std::string::npos) << said;
  EXPECT_TRUE(PaneShows("EXIT=2 icanon")) << Pane();
}

TEST_F(TerminalInTmux, TooSmallAtTheStartEscEndsItAsNotDoneBeforeAnythingHappens) {
  EndAtTheSizeMessage("Escape", "1");
}

TEST_F(TerminalInTmux, TooSmallAtTheStartCtrlCEndsItAsInterruptedBeforeAnythingHappens) {
  EndAtTheSizeMessage("C-c", "130");
}

TEST_F(TerminalInTmux, TooSmallAtTheStartGoesOnWhenResized) {
  Start("", 79, 30);
  ASSERT_TRUE(PaneShows("79 columns and 30 rows")) << Pane();
  EXPECT_TRUE(LogLines().empty());  // the program has not begun
  Tmux("resize-window -t t -x 80 -y 30");
  EXPECT_EQ(FirstLogLine(), "ready");
  EXPECT_TRUE(PaneShows("Terminal test")) << Pane();
  EXPECT_EQ(Key("q"), "1071");
  EXPECT_TRUE(PaneShows("EXIT=0")) << Pane();
}

TEST_F(TerminalInTmux, EscAtTheSizeMessageLaterEndsItAsTheInterruptWould) {
  Start();
  ASSERT_EQ(FirstLogLine(), "ready");
  Tmux("resize-window -t t -x 80 -y 20");
  ASSERT_TRUE(PaneShows("80 columns and 20 rows")) << Pane();
  Tmux("send-keys -t t Escape");
  // The program here leaves the interrupt to its default: it ends by the signal, with
  // the terminal put back.
  EXPECT_TRUE(PaneShows("EXIT=130 icanon")) << Pane();
}

TEST_F(TerminalInTmux, OutsideUtf8FramesComeFromTheTerminalsLineDrawingSet) {
  Start("LC_ALL=C");
  ASSERT_EQ(FirstLogLine(), "ready");
  // tmux shows the line-drawing characters by the letters they are sent as, and marks
  // them with the shifts into and out of that set.
  EXPECT_TRUE(PaneShows("lqq Terminal test qqk")) << Pane();
  EXPECT_NE(Pane(true).find("\x0elqq"), std::string::npos) << Pane(true);
  // No glyph for the accented letter in ASCII; the line-drawing set has the pound sign
  // and the degree sign (sent as "}" and "f").
  EXPECT_TRUE(PaneShows("Caf? } 1f")) << Pane();
  EXPECT_EQ(Key("q"), "1071");
  // The last screen, left on the terminal as plain ASCII (its top row has scrolled up).
  ASSERT_TRUE(PaneShows("EXIT=0")) << Pane();
  const std::string with_history = Tmux("capture-pane -t t -p -S -10");
  EXPECT_NE(with_history.find("+-- Terminal test --+\nCaf? ? 1?\nLast key 1071\n"),
            std::string::npos)
      << with_history;
}

}  // namespace
}  // namespace orv
