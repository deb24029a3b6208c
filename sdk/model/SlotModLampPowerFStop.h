#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 7, modelling lamp power.
class SlotModLampPowerFStop final : public Slot {
public:
    explicit SlotModLampPowerFStop(Slot* lockSlot) : Slot(7, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleModLampPowerFStop(task, this);
    }
};

} // namespace iotSdk
