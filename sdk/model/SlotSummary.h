#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 18, the summary read (no lock slot).
class SlotSummary final : public Slot {
public:
    explicit SlotSummary(Slot* lockSlot) : Slot(18, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override {
        visitor->handleSummary(task, this);
    }
};

} // namespace iotSdk
