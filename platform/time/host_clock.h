#pragma once
#include <cstdint>

#include "platform/time/clock.h"

namespace orv {

// The host's local date and time.
CivilTime HostNow();
// Monotonic milliseconds of the host.
std::int64_t HostMillis();

}  // namespace orv
