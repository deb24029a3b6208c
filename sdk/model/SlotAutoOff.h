#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 14, auto-off.
class SlotAutoOff final : public Slot {
public:
    explicit SlotAutoOff(Slot* lockSlot) : Slot(14, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleAutoOff(task, this);
    }
};

} // namespace iotSdk
