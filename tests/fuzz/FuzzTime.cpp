#include "tests/fuzz/FuzzTime.h"

#include <atomic>
#include <cstdint>

#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/LinkPauses.h"

namespace {

// Starts at the real time, so that no time point the core keeps (zero at first) lies ahead.
std::atomic<int64_t>& ticks() {
    static std::atomic<int64_t> value{iotSdk::SdkClockType::now().time_since_epoch().count()};
    return value;
}

} // namespace

void fuzzTime::advance(iotSdk::Duration duration) { ticks().fetch_add(duration.count()); }

void fuzzTime::advanceUntilFree(iotSdk::SdkRxTxThread& worker) {
    do {
        advance(iotSdk::millis(1));
    } while (!worker.lineFreeAt(iotSdk::clockNow()));
}

iotSdk::TimePoint iotSdk::clockNow() { return TimePoint(Duration(ticks().load())); }

void iotSdk::LinkPauses::pause(Ms duration) {
    fuzzTime::advance(std::chrono::duration_cast<Duration>(duration));
}
