#pragma once
// The progress of a batch. On a terminal: one line redrawn in place, a bar with the
// sets done of all, the failures so far and the time left. Otherwise one plain line
// for each set as it ends.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

#include "convert/batch/outcome.h"

namespace orv::batch {

class Progress {
 public:
  // `to_run`: the sets that will run (the others are done from the start).
  Progress(std::FILE* out, bool bar, std::size_t total, std::size_t to_run);

  // A set has ended (or was done from the start).
  void Ended(const SetOutcome& s);
  // Redraws the bar when it is due.
  void Tick();
  // Before other text goes to the terminal: the bar's line is emptied (Tick draws it
  // again).
  void Clear();

  // The bar's line as it stands, `width` columns at most.
  std::string BarLine(std::size_t width) const;

 private:
  using Clock = std::chrono::steady_clock;
  void Draw();

  std::FILE* out_;
  bool bar_;
  std::size_t total_;
  std::size_t to_run_;
  std::size_t done_ = 0;
  std::size_t ran_ = 0;
  std::size_t failures_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point drawn_{};
  std::size_t drawn_width_ = 0;
};

}  // namespace orv::batch
