#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 5, the unit's group.
class SlotGroup final : public Slot {
public:
    explicit SlotGroup(Slot* lockSlot) : Slot(5, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override { visitor->handleGroup(task, this); }
};

} // namespace iotSdk
