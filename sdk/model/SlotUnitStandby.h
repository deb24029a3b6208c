#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 11, standby.
class SlotUnitStandby final : public Slot {
public:
    explicit SlotUnitStandby(Slot* lockSlot) : Slot(11, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleUnitStandby(task, this);
    }
};

} // namespace iotSdk
