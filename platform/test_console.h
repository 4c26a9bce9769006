#pragma once
// The in-process test console: scripted keys (optionally due at a virtual time), a
// virtual clock that the idle call advances, recorded sounds, and the screen as it was
// last presented. With the script used up, the idle call gives Esc (or another chosen
// key) after a minute of virtual waiting, so no test can hang.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace orv {

class TestConsole : public Console {
 public:
  struct Tone {
    std::int64_t at_ms;
    int hz;  // 0 = sound off
  };

  TestConsole();

  // Script: keys due now, or at a virtual time in milliseconds.
  void Type(std::string_view text);  // ordinary characters; '\n' is Enter
  void Press(KeyCode k, std::int64_t at_ms = -1);
  std::size_t KeysLeft() const { return keys_.size(); }

  bool KeyWaiting() override;
  KeyCode TakeKey() override;
  void DiscardTypeAhead() override;
  void Idle() override;
  bool MousePresent() override { return mouse_present; }

  std::int64_t Millis() override { return ms_; }
  void Delay(int ms) override { ms_ += ms > 0 ? ms : 0; }
  CivilTime Now() override { return AddMillis(start, ms_); }

  void Sound(int hz) override { tones.push_back({ms_, hz}); }
  void NoSound() override { tones.push_back({ms_, 0}); }
  void Present(const Screen&) override { ++presents; }
  int VideoMode() override { return video_mode; }
  void Suspend() override { ++suspends; }
  void ErrorLine(std::string_view line) override { error_lines.emplace_back(line); }

  CivilTime start;          // the virtual clock's date and time at 0 ms
  int video_mode = 3;
  bool mouse_present = false;
  int idle_step_ms = 10;    // virtual time one idle call takes
  std::int64_t esc_after_ms = 60'000;  // with no script left, a key after this much idling
  KeyCode idle_key = key::kEsc;        // the key given then
  std::vector<Tone> tones;
  int presents = 0;
  int suspends = 0;
  int idle_calls = 0;
  std::vector<std::string> error_lines;  // what stream mode would write to standard error
  bool discard_drops_script = false;  // whether DiscardTypeAhead empties the due keys

 private:
  struct Scripted {
    std::int64_t at;
    KeyCode key;
  };
  std::deque<Scripted> keys_;
  std::int64_t ms_ = 0;
  std::int64_t idle_since_ = -1;
  bool esc_ready_ = false;
};

}  // namespace orv
