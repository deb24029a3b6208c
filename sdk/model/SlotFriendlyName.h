#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 4, the unit's friendly name.
class SlotFriendlyName final : public Slot {
public:
    explicit SlotFriendlyName(Slot* lockSlot) : Slot(4, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleFriendlyName(task, this);
    }
};

} // namespace iotSdk
