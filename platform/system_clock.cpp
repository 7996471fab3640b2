// The monotonic clock and the local time of day over clock_gettime.
#include "platform/system_clock.h"

#include <ctime>

namespace corvo::systemclock {

// Each call reads a system clock afresh and keeps no state; the monotonic count suits deadlines
// because setting the wall clock doesn't move it.
uint64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000 + static_cast<uint64_t>(now.tv_nsec);
}

host::TimeOfDay LocalTimeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    host::TimeOfDay t;
    t.hour = static_cast<uint8_t>(local.tm_hour);
    t.minute = static_cast<uint8_t>(local.tm_min);
    t.second = static_cast<uint8_t>(local.tm_sec);
    // Truncates, so 987,654,321 ns gives 98 and the result stays within 0 to 99.
    t.hundredths = static_cast<uint8_t>(now.tv_nsec / 10'000'000);
    return t;
}

}  // namespace corvo::systemclock
