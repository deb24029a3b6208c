#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 9, modelling lamp status.
class SlotModLampStatus final : public Slot {
public:
    explicit SlotModLampStatus(Slot* lockSlot) : Slot(9, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleModLampStatus(task, this);
    }
};

} // namespace iotSdk
