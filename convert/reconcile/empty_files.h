#pragma once
// The files that the end of the run creates empty (one record of zero bytes): no
// converter writes them, and no layout of their records is given; only their record
// sizes are known (those of the new G/L and A/P transaction files, and 108 bytes).
#include <cstdint>

#include "common/layout.h"
#include "convert/ap/transaction_record.h"
#include "convert/gl/gl_layouts.h"

namespace orv::reconcile {

inline constexpr std::uint16_t kCheckFileRecordSize = 108;

inline constexpr Layout kGlrLayout{"GLR", NewGlt::kSize, {}};
inline constexpr Layout kAprLayout{"APR", NewApt::kSize, {}};
inline constexpr Layout kArrLayout{"ARR", NewApt::kSize, {}};
inline constexpr Layout kCkfLayout{"CKF", kCheckFileRecordSize, {}};

}  // namespace orv::reconcile
