/*
 * Plays scripted keys against a virtual clock that moves only when the code under test delays or
 * idles. A key becomes visible once that clock reaches its time, and long idling on an empty
 * script makes one closing key ready.
 */
#include "platform/test_console.h"

namespace orv {

TestConsole::TestConsole() {
  start.year = 1988;
  start.month = 6;
  start.day = 15;
  start.hour = 10;
}

void TestConsole::Type(std::string_view text) {
  for (char c : text) Press(c == '\n' ? key::kEnter : key::ForChar(static_cast<std::uint8_t>(c)));
}

// The default time of -1 is already due at clock 0. Only the front key is examined, so a later-due
// key holds back those behind it.
void TestConsole::Press(KeyCode k, std::int64_t at_ms) { keys_.push_back({at_ms, k}); }

bool TestConsole::KeyWaiting() {
  if (esc_ready_) return true;
  return !keys_.empty() && keys_.front().at <= ms_;
}

KeyCode TestConsole::TakeKey() {
  idle_since_ = -1;
  if (!keys_.empty() && keys_.front().at <= ms_) {
    KeyCode k = keys_.front().key;
    keys_.pop_front();
    return k;
  }
  esc_ready_ = false;
  return idle_key;
}

void TestConsole::DiscardTypeAhead() {
  if (!discard_drops_script) return;
  while (!keys_.empty() && keys_.front().at <= ms_) keys_.pop_front();
}

void TestConsole::Idle() {
  ++idle_calls;
  ms_ += idle_step_ms;
  if (keys_.empty()) {
    if (idle_since_ < 0) idle_since_ = ms_;
    if (ms_ - idle_since_ >= esc_after_ms) {
      esc_ready_ = true;
      idle_since_ = -1;
    }
  } else {
    idle_since_ = -1;
  }
}

}  // namespace orv
