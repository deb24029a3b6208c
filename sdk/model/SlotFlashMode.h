#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 2, flash mode and its parameters.
class SlotFlashMode final : public Slot {
public:
    explicit SlotFlashMode(Slot* lockSlot) : Slot(2, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleFlashMode(task, this);
    }
};

} // namespace iotSdk
