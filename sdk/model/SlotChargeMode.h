#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 1, charge mode.
class SlotChargeMode final : public Slot {
public:
    explicit SlotChargeMode(Slot* lockSlot) : Slot(1, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleChargeMode(task, this);
    }
};

} // namespace iotSdk
