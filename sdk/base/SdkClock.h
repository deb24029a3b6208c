#pragma once

#include <chrono>

namespace iotSdk {

// Every hold, pacing interval and readiness test uses this monotonic clock, so a wall clock
// that is set backwards or forwards never stalls or rushes the radio line.
using SdkClockType = std::chrono::steady_clock;
using TimePoint = SdkClockType::time_point;
using Duration = SdkClockType::duration;

// The current time of that clock. Out of line, in a file of its own, so that a test program
// can stand in a clock of its own (a fuzz target drives a virtual one).
TimePoint clockNow();

constexpr Duration millis(long long ms) {
    return std::chrono::duration_cast<Duration>(std::chrono::milliseconds(ms));
}

} // namespace iotSdk
