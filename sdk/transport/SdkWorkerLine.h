#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sdk/base/SdkClock.h"
#include "sdk/transport/ExchangeState.h"

namespace iotSdk {

class SdkFlashUnit;
class Task;

// What the radio module and the links need of the worker thread that runs their exchanges:
// the radio line, the known units, its queues and a task run at once. The worker implements
// it.
class SdkWorkerLine {
public:
    // Every unit made from a scan answer, by its three address bytes (addressKey); walked in
    // address order by the status broadcasts. Does not own the units.
    using UnitsByAddress = std::map<uint32_t, SdkFlashUnit*>;

    // The key of a unit's address: its three bytes, the first one highest.
    static constexpr uint32_t addressKey(uint8_t a0, uint8_t a1, uint8_t a2) {
        return static_cast<uint32_t>(a0) << 16 | static_cast<uint32_t>(a1) << 8 | a2;
    }

    // The radio line. Touched only inside a worker turn (under its turn lock).
    virtual ExchangeState& line() = 0;
    virtual UnitsByAddress& units() = 0;

    // Opens an exchange for task at now that awaits no answer.
    virtual void beginExchange(Task* task, TimePoint now) = 0;
    // Holds the line for the given time from now with no answer awaited.
    virtual void holdLine(Duration duration) = 0;
    // Completion of an exchange by a unit report received at now; true when the report answers
    // the awaited exchange.
    virtual bool completeExchange(SdkFlashUnit* unit, uint8_t commandCode, uint32_t itemCount,
                                  TimePoint now) = 0;

    virtual void pushCommand(Task* task) = 0;
    virtual void pushReceive(Task* task) = 0;
    virtual void pushBackground(Task* task) = 0;
    // Serves a unit's periodic list after the scan list of its radio kind.
    virtual void insertPeriodicList(std::vector<Task*>* list, SdkFlashUnit* unit) = 0;
    // Runs the task at once on the calling thread, beside the worker's turns.
    virtual void executeSync(Task* task) = 0;
    // Called by a link between the polls of a long wait for an answer: on the worker in a turn
    // of its own, lets go of the turn for a moment, so that the messages the turn posted reach
    // the host and a host's synchronous call runs now instead of after the wait. Elsewhere
    // (a host's synchronous call, a nested call) it does nothing.
    virtual void pauseTurn() = 0;

protected:
    ~SdkWorkerLine() = default;
};

} // namespace iotSdk
