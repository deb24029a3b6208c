#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 12, radio status.
class SlotTarvexStatus final : public Slot {
public:
    explicit SlotTarvexStatus(Slot* lockSlot) : Slot(12, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleTarvexStatus(task, this);
    }
};

} // namespace iotSdk
