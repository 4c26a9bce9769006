#pragma once
// The stream console: keys come from a byte stream (standard input when it is not a
// terminal), time is virtual (delays return at once), and at the end the final
// screen is written to the output as text. The input counts as typed ahead: its keys
// are waiting from the start and are never thrown away. Once it has ended, no key is
// waiting; a read that must wait, or the idle call of a wait loop, then gets Esc, so
// a run always ends.
#include <cstdio>
#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/terminal/stream_keys.h"

namespace orv {

class StreamConsole : public Console {
 public:
  // `in_fd` -1: no input at all (every key read gets Esc). `video_mode` 0: chosen from
  // the settings.
  StreamConsole(int in_fd, std::FILE* out, int video_mode = 0);

  bool KeyWaiting() override;
  KeyCode TakeKey() override;
  void Idle() override;

  std::int64_t Millis() override { return virtual_ms_; }
  void Delay(int ms) override { virtual_ms_ += ms > 0 ? ms : 0; }
  CivilTime Now() override { return AddMillis(start_, virtual_ms_); }

  void Sound(int) override {}
  void NoSound() override {}
  void Present(const Screen&) override {}
  int VideoMode() override { return video_mode_; }
  void Finish(const Screen& s) override;
  void ErrorLine(std::string_view line) override;

 private:
  void Fill();  // reads more input when no key is queued

  int in_fd_;
  std::FILE* out_;
  std::deque<KeyCode> keys_;
  StreamKeyDecoder decoder_;
  bool ended_ = false;
  bool esc_ready_ = false;
  std::int64_t virtual_ms_ = 0;
  CivilTime start_;
  int video_mode_;
};

}  // namespace orv
