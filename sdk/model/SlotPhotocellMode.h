#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 10, photocell mode.
class SlotPhotocellMode final : public Slot {
public:
    explicit SlotPhotocellMode(Slot* lockSlot) : Slot(10, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handlePhotocellMode(task, this);
    }
};

} // namespace iotSdk
