#pragma once

#include <cstdint>

namespace iotBtWindows {

class BridgeDevice;
class OpDispatcher;

// A task as this library sees it: a short-lived value built for one call.
class OpTask {
public:
    OpTask(int32_t kind, int32_t code, void* data, uint64_t value, BridgeDevice* owner)
        : kind(kind), code(code), data(data), value(value), owner(owner) {}
    virtual ~OpTask() = default;

    // Calls the dispatcher's operation for the task's class and returns its result.
    virtual int32_t accept(OpDispatcher& dispatcher) = 0;

    int32_t kind;
    int32_t code;
    // A BridgeDevice* for BridgeFound and BridgeRegistered, the host's bridge record for
    // SetHostId, null otherwise.
    void* data;
    uint64_t value;
    // The bridge the task is about, or null.
    BridgeDevice* owner;
};

} // namespace iotBtWindows
