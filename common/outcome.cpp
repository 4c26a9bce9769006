#include "common/outcome.h"

#include "common/guarded_io.h"

namespace orv {

Outcome OutcomeWatch::Result() const {
  if (!reported_.Ok()) return reported_;
  const Dos& dos = rt_.m.dos;
  if (dos.PendingResult() == 0) return {};
  return {dos.PendingResult(), FileForMessages(rt_, dos.LastFailedName())};
}

}  // namespace orv
