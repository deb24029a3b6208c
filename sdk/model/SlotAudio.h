#pragma once

#include "sdk/model/HandlableConfig.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

// Item 0, audio.
class SlotAudio final : public Slot {
public:
    explicit SlotAudio(Slot* lockSlot) : Slot(0, lockSlot) {}

    void accept(HandlableConfig* visitor, Task* task) override { visitor->handleAudio(task, this); }
};

} // namespace iotSdk
