#pragma once
// What a stretch of the work came to: done, or the first error it met. A converter
// returns one; the run records it, and the end of the run decides from the record.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/runtime.h"

namespace orv {

struct Outcome {
  // 0 when the work met no error; otherwise the DOS or run-time code of the first error
  // it met, and the file that error is about as the messages name it.
  std::uint16_t code = 0;
  std::string file;

  bool Ok() const { return code == 0; }
  // Keeps the first error: this one when it is one, otherwise `later`.
  Outcome& Then(const Outcome& later) {
    if (Ok()) *this = later;
    return *this;
  }
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// While one lives, the errors reported (ReportError) belong to its stretch of the work;
// one made inside another takes them for its own, shorter stretch, and its owner passes
// them on in what it returns.
class OutcomeWatch {
 public:
  explicit OutcomeWatch(Runtime& rt) : rt_(rt), outer_(rt.ReportsTo) { rt.ReportsTo = &reported_; }
  ~OutcomeWatch() { rt_.ReportsTo = outer_; }
  OutcomeWatch(const OutcomeWatch&) = delete;
  OutcomeWatch& operator=(const OutcomeWatch&) = delete;

  // What the stretch came to so far: the first error reported in it, else a result still
  // pending from its unchecked work (which the next check reports), else done.
  [[nodiscard]] Outcome Result() const;

 private:
  Runtime& rt_;
  Outcome* outer_;
  Outcome reported_;
};

// Makes an error the outcome of the watched work under way, unless that already has one.
// ReportError does so for every error it reports; a failure that is let go without a
// report (the start-up's marker) is noted so by the code that lets it go.
void NoteError(Runtime& rt, std::uint16_t code, std::string_view file);

}  // namespace orv
