#pragma once

#include "sdk/base/HandlableTask.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/base/TaskConfig.h"

namespace iotSdk {

// A write of one item; validate is nonzero when the write is to be registered for validation.
class TaskConfigWrite : public TaskConfig {
public:
    TaskConfigWrite(SdkFlashUnit* unit, Slot* lockSlot, Slot* slot, uint8_t validate)
        : TaskConfig(unit, lockSlot, slot), validate(validate) {
        type = code(TaskType::ConfigWrite);
    }

    void accept(HandlableTask* visitor) override { visitor->handleConfigWrite(this); }
    bool isReadyAt(TimePoint now, TimePoint lastExchange, Duration hold) const override;

    uint8_t validate = 0;
};

} // namespace iotSdk
