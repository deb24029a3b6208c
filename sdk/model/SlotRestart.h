#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 22, the restart command.
class SlotRestart final : public Slot {
public:
    explicit SlotRestart(Slot* lockSlot) : Slot(22, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleRestart(task, this);
    }
};

} // namespace iotSdk
