#pragma once
// The files that the end of the run creates empty (one record of zero bytes): no
// converter writes them, and no layout of their records is given; only their record
// sizes are known (those of the new G/L and A/P transaction files, and 108 bytes).
#include <cstdint>

#include "common/layout.h"
#include "convert/end_of_run.h"

namespace orv::reconcile {

inline constexpr Layout kGlrLayout{"GLR", kEmptyFiles[0].size, {}};
inline constexpr Layout kAprLayout{"APR", kEmptyFiles[1].size, {}};
inline constexpr Layout kArrLayout{"ARR", kEmptyFiles[2].size, {}};
inline constexpr Layout kCkfLayout{"CKF", kEmptyFiles[3].size, {}};

}  // namespace orv::reconcile
