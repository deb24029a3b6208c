#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 21, the address command.
class SlotAddress final : public Slot {
public:
    explicit SlotAddress(Slot* lockSlot) : Slot(21, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleAddress(task, this);
    }
};

} // namespace iotSdk
