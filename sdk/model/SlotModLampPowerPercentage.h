#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 8, modelling lamp power in percent.
class SlotModLampPowerPercentage final : public Slot {
public:
    explicit SlotModLampPowerPercentage(Slot* lockSlot) : Slot(8, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleModLampPowerPercentage(task, this);
    }
};

} // namespace iotSdk
