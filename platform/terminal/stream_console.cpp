/*
 * Serves a program keys read from a file descriptor and prints its last screen as UTF-8 text.
 * KeyWaiting, TakeKey and Idle each call Fill, which reads only while the queue is empty and the
 * input has not ended. After the end, Idle arms a pending Esc that KeyWaiting reports and TakeKey
 * clears.
 */
#include "platform/terminal/stream_console.h"

#include <unistd.h>

#include <cerrno>

#include "platform/display_kind.h"
#include "platform/screen/cp437.h"
#include "platform/screen/screen.h"
#include "platform/stop_signal.h"
#include "platform/time/host_clock.h"

namespace orv {

StreamConsole::StreamConsole(int in_fd, std::FILE* out, int video_mode)
    : in_fd_(in_fd), out_(out), start_(HostNow()), video_mode_(video_mode ? video_mode : VideoModeFromSettings(true)) {}

void StreamConsole::Fill() {
  // Loops because a block may complete no key: "{F" alone only stays in the decoder.
  while (keys_.empty() && !ended_) {
    char buf[4096];
    ssize_t n = in_fd_ >= 0 ? ::read(in_fd_, buf, sizeof buf) : 0;
    if (n < 0 && errno == EINTR) {
      if (StopSignal() != 0) return;  // the program ends at its next safe point
      continue;
    }
    // End of file, a negative descriptor and read errors other than EINTR end the input for good,
    // so the decoder is flushed just once.
    if (n <= 0) {
      ended_ = true;
      for (KeyCode k : decoder_.Finish()) keys_.push_back(k);
      break;
    }
    for (KeyCode k : decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)))) keys_.push_back(k);
  }
}

bool StreamConsole::KeyWaiting() {
  Fill();
  return !keys_.empty() || esc_ready_;
}

KeyCode StreamConsole::TakeKey() {
  Fill();
  if (!keys_.empty()) {
    KeyCode k = keys_.front();
    keys_.pop_front();
    return k;
  }
  esc_ready_ = false;
  return key::kEsc;
}

void StreamConsole::Idle() {
  virtual_ms_ += 10;
  Fill();
  if (keys_.empty() && ended_) esc_ready_ = true;
}

void StreamConsole::Finish(const Screen& s) {
  if (!out_) return;
  std::string text = Cp437ToUtf8(s.Text());
  // Trailing empty rows say nothing.
  while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') text.pop_back();
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

void StreamConsole::ErrorLine(std::string_view line) {
  // The screen's texts are code-page-437 bytes; the reader's terminal takes UTF-8.
  std::string text = Cp437ToUtf8(std::string(line)) + "\n";
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace orv
