#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 3, flash power in tenths of a stop (total and both outlets).
class SlotFlashPowerFStop final : public Slot {
public:
    explicit SlotFlashPowerFStop(Slot* lockSlot) : Slot(3, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleFlashPowerFStop(task, this);
    }
};

} // namespace iotSdk
