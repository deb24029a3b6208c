#pragma once

#include "sdk/base/HandlableTask.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/base/TaskConfig.h"

namespace iotSdk {

// A unit's periodic read of one item; belongs to the unit and is reused.
class TaskConfigUpdate : public TaskConfig {
public:
    TaskConfigUpdate(SdkFlashUnit* unit, Slot* lockSlot, Slot* slot);

    void accept(HandlableTask* visitor) override { visitor->handleConfigUpdate(this); }
    bool isReadyAt(TimePoint now, TimePoint lastExchange, Duration hold) const override;
};

} // namespace iotSdk
