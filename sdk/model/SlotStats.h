#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 13, the flash count (read only, no lock slot).
class SlotStats final : public Slot {
public:
    explicit SlotStats(Slot* lockSlot) : Slot(13, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override { visitor->handleStats(task, this); }
};

} // namespace iotSdk
