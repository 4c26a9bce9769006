/*
 * Keeps the first error noted in a watched stretch, falling back on DOS's pending result when none
 * was.
 */
#include "common/outcome.h"

#include "common/guarded_io.h"

namespace orv {

void NoteError(Runtime& rt, std::uint16_t code, std::string_view file) {
  // With ReportsTo null, the error is not recorded.
  if (code != 0 && rt.ReportsTo != nullptr && rt.ReportsTo->Ok())
    *rt.ReportsTo = {code, std::string(file)};
}

Outcome OutcomeWatch::Result() const {
  if (!reported_.Ok()) return reported_;
  const Dos& dos = rt_.m.dos;
  if (dos.PendingResult() == 0) return {};
  return {dos.PendingResult(), FileForMessages(rt_, dos.LastFailedName())};
}

}  // namespace orv
