#pragma once

#include "sdk/base/HandlableTask.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/base/TaskConfig.h"

namespace iotSdk {

// A unit's validation task: one per unit, never deleted while the unit lives.
class TaskConfigValidate : public TaskConfig {
public:
    explicit TaskConfigValidate(SdkFlashUnit* unit) : TaskConfig(unit, nullptr, nullptr) {
        type = code(TaskType::ConfigValidate);
    }

    void accept(HandlableTask* visitor) override { visitor->handleConfigValidate(this); }
    bool isReadyAt(TimePoint now, TimePoint lastExchange, Duration hold) const override;
};

} // namespace iotSdk
