#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/base/Task.h"

namespace iotSdk {

class SdkFlashUnit;

// An item task: the unit (kept in d), the item's slot and its lock slot.
class TaskConfig : public Task {
public:
    TaskConfig(SdkFlashUnit* unit, Slot* lockSlot, Slot* slot) : lockSlot(lockSlot), slot(slot) {
        d = fromPointer(unit);
    }

    SdkFlashUnit* unit() const { return asPointer<SdkFlashUnit>(d); }
    // The unit of an item task; null for a task of any other class.
    static SdkFlashUnit* unitOf(Task* task) {
        auto* config = dynamic_cast<TaskConfig*>(task);
        return config != nullptr ? config->unit() : nullptr;
    }

    Slot* lockSlot = nullptr;
    Slot* slot = nullptr;
    size_t receivedLength = 0;
    // Received bytes, owned by the task once set.
    uint8_t* receivedBytes = nullptr;
};

} // namespace iotSdk
