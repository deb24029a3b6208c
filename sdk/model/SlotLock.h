#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Shared by related items of a unit: it only counts the host writes of its linked items and
// copies that count when one of them registers a validated write. It has no item and no lock.
class SlotLock final : public Slot {
public:
    SlotLock() : Slot(-1, nullptr) {}

    void accept(HandlableConfig* visitor, Task* task) override { visitor->handleLock(task, this); }
};

} // namespace iotSdk
