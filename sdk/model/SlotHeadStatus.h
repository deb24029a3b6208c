#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 6, head and outlet status.
class SlotHeadStatus final : public Slot {
public:
    explicit SlotHeadStatus(Slot* lockSlot) : Slot(6, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleHeadStatus(task, this);
    }
};

} // namespace iotSdk
