#pragma once
// Keys from a terminal: the bytes a terminal sends for the keyboard and the mouse,
// decoded into BIOS key codes. Knows the escape sequences of xterm and its relatives,
// the Linux console, rxvt and PuTTY:
//   arrows, Home/End (CSI H/F, CSI 1~/4~, CSI 7~/8~, SS3 H/F), Ins/Del, PgUp/PgDn,
//   F1-F12 (SS3 P-S, CSI 11~-24~, the Linux console's CSI [A-[E), Shift-Tab (CSI Z),
//   modifiers as xterm encodes them (CSI 1;5D is Ctrl-Left) and as rxvt does (SS3 d,
//   CSI 7^), SGR and X10 mouse reports (a left or right button press becomes the mouse
//   code of that button; releases, motion and the wheel give nothing).
// Enter is CR or LF (CR LF together is one Enter), 7F and 08 are Backspace, UTF-8
// characters become their code-page-437 character where the page has one.
// An Esc followed by another key within kEscTimeoutMs is Alt plus that key (Alt-D
// 2000); an Esc with nothing after it becomes the Esc key once the time is up.
//
// PuTTY's default Ctrl-arrows flip the cursor-key mode (SS3 D), which cannot be told
// from a plain arrow of a terminal in application mode; they count as plain arrows.
//
// The decoder is pure: time comes in as an argument, so the Esc timeout is testable.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/keys.h"

namespace orv {

class TermKeyDecoder {
 public:
  // How long an Esc or an unfinished sequence waits for its next byte. A terminal
  // sends a whole sequence at once; a person does not press two keys this fast.
  static constexpr int kEscTimeoutMs = 25;

  // `utf8`: the terminal sends UTF-8; otherwise bytes from A0 up are ISO 8859-1.
  explicit TermKeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Bytes as read from the terminal at `now_ms`.
  void Feed(std::string_view bytes, std::int64_t now_ms);
  // The keys decoded so far; an unfinished sequence whose time is up is settled first.
  std::vector<KeyCode> Poll(std::int64_t now_ms);
  // Milliseconds until an unfinished sequence times out; -1 when none is waiting.
  int MsUntilDue(std::int64_t now_ms) const;
  // Forgets unfinished bytes and keys not yet polled.
  void Reset();

 private:
  void Settle(std::int64_t now_ms);
  void Decode(bool settled);

  bool utf8_;
  std::string pending_;
  std::int64_t last_ms_ = 0;
  std::vector<KeyCode> keys_;
};

}  // namespace orv
