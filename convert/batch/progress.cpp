/*
 * Shows how far a batch has come, as one terminal line rewritten in place or as a flushed line per
 * set. Ended moves the counters, BarLine turns them into text, and Draw records the width and time
 * of what it showed. Tick uses that time to hold back redraws, and Clear uses the width to blank
 * the line.
 */
#include "convert/batch/progress.h"

#include "platform/host/process.h"

namespace orv::batch {

namespace {

std::size_t TerminalWidth(std::FILE* out) {
  const int columns = host::TerminalColumns(out);
  return columns > 0 ? static_cast<std::size_t>(columns) : 80;
}

}  // namespace

Progress::Progress(std::FILE* out, bool bar, std::size_t total, std::size_t to_run)
    : out_(out), bar_(bar), total_(total), to_run_(to_run) {}

void Progress::Ended(const SetOutcome& s) {
  ++done_;
  if (s.seconds > 0) ++ran_;  // a set that ran (the others took no time)
  // A converted set with checks that do not balance counts as a failure here.
  if (!Settled(s)) ++failures_;
  if (bar_) {
    Draw();
    return;
  }
  std::string what(ResultText(s.result));
  if (s.result == Result::kConverted && s.balanced == false) what += ", checks do not balance";
  // Appended: g++ 12 -O3 takes a + chain that starts with a literal for an overlapping
  // copy (-Wrestrict).
  std::string line = "[";
  line.append(std::to_string(done_)).append("/").append(std::to_string(total_)).append("] ");
  line.append(s.name).append(" in ").append(s.directory.string()).append(": ").append(what);
  if (s.seconds > 0) line += " (" + FormatSeconds(s.seconds) + ")";
  // Cut at the first newline to keep one line per set; without a newline, the whole message is
  // taken.
  if (!Settled(s) && !s.message.empty()) line += ": " + s.message.substr(0, s.message.find('\n'));
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

std::string Progress::BarLine(std::size_t width) const {
  std::string tail = "  " + std::to_string(done_) + "/" + std::to_string(total_) + " sets";
  tail += ", " + std::to_string(failures_) + (failures_ == 1 ? " failure" : " failures");
  // Unsigned, so the comparison keeps the difference from wrapping if more sets ran than were
  // announced.
  const std::size_t left_to_run = to_run_ > ran_ ? to_run_ - ran_ : 0;
  if (left_to_run == 0) {
    tail += ", done";
  } else if (ran_ == 0) {
    tail += ", time left unknown";
  } else {
    // The sets still to run take as long as those run so far, in the same parallel.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    // With 3 sets run in 60 seconds and 6 to go, 60 / 3 * 6 gives "2:00 left".
    tail += ", " +
            FormatSeconds(elapsed / static_cast<double>(ran_) * static_cast<double>(left_to_run)) +
            " left";
  }
  // The 2 is for the brackets: width 79 and a tail of 40 leave 37 cells. A narrow terminal gets
  // 10, and the line is cut below.
  const std::size_t room = width > tail.size() + 12 ? width - tail.size() - 2 : 10;
  const std::size_t cells = std::min<std::size_t>(room, 40);
  // Division rounds down, so 3 of 8 sets fill 15 of 40 cells. done_ must not pass total_, or the
  // count of dashes would wrap.
  const std::size_t full = total_ == 0 ? cells : cells * done_ / total_;
  std::string line = "[";
  line.append(full, '#').append(cells - full, '-').append("]").append(tail);
  if (line.size() > width) line.resize(width);
  return line;
}

void Progress::Draw() {
  const std::size_t width =
      TerminalWidth(out_) - 1;  // the last column would wrap on some terminals
  std::string line = BarLine(width);
  const std::size_t shown = line.size();
  // A carriage return erases nothing, so spaces cover the rest of a longer earlier line.
  if (shown < drawn_width_) line.append(drawn_width_ - shown, ' ');
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  drawn_width_ = shown;
  drawn_ = Clock::now();
}

void Progress::Tick() {
  if (bar_ && Clock::now() - drawn_ >= std::chrono::milliseconds(250)) Draw();
}

void Progress::Clear() {
  if (!bar_ || drawn_width_ == 0) return;
  std::fprintf(out_, "\r%s\r", std::string(drawn_width_, ' ').c_str());
  std::fflush(out_);
  drawn_width_ = 0;
  // Forgetting the time of the last drawing makes the bar due at the next Tick.
  drawn_ = {};
}

}  // namespace orv::batch
