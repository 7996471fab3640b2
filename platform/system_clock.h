// The clocks of the real realizations: the monotonic clock that every wait sleeps against, and
// the local time of day that seeds the pseudo-random source.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace corvo::systemclock {

// CLOCK_MONOTONIC in nanoseconds.
uint64_t MonotonicNs();

// The local time of day, to the hundredth of a second.
host::TimeOfDay LocalTimeOfDay();

}  // namespace corvo::systemclock
