#pragma once

#include <cstdint>

#include "sdk/base/SdkClock.h"

namespace iotSdk {

class SdkFlashUnit;

// The radio line: when the last exchange began, how long it holds the line, and the answer
// that may close it early. Only the thread that runs the worker's turns touches it (the
// worker, or a host thread holding the turn lock), so it takes no lock of its own.
class ExchangeState {
public:
    explicit ExchangeState(TimePoint created) : last(created) {}

    // Opens an exchange at now that awaits an answer of unit to command (its command index;
    // -1 awaits no command), holding the line for hold at most.
    void awaitAnswer(TimePoint now, Duration hold, SdkFlashUnit* unit, int64_t command);
    // Opens an exchange at now for command that awaits no answer and holds the line for hold.
    void beginUnanswered(TimePoint now, Duration hold, int64_t command);
    // Closes the open exchange and holds the line for hold from now; what was awaited stays
    // recorded.
    void holdFrom(TimePoint now, Duration hold);
    // Closes the open exchange, leaving its hold as it is.
    void close() { closed = 1; }
    // Moves the end of the hold to at least hold after now.
    void extendTo(TimePoint now, Duration hold);

    TimePoint lastExchange() const { return last; }
    Duration hold() const { return length; }
    TimePoint deadline() const { return last + length; }
    bool isFreeAt(TimePoint now) const { return deadline() < now; }
    // 1 while no answer is awaited, 0 while the exchange waits for one.
    uint32_t exchangeClosed() const { return closed; }
    SdkFlashUnit* awaitedUnit() const { return unit; }
    int64_t awaitedCommand() const { return command; }

private:
    TimePoint last;
    Duration length = Duration::zero();
    int64_t command = -1;
    SdkFlashUnit* unit = nullptr;
    uint32_t closed = 0;
};

} // namespace iotSdk
