#pragma once

#include "sdk/base/HandlableTask.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskCodes.h"

namespace iotSdk {

// A trigger: a = group mask (nonzero), or a = 0 and d = the unit to trigger alone.
class TaskTrigger : public Task {
public:
    TaskTrigger(uint32_t subtype, int64_t a, int64_t b) : TaskTrigger(subtype, a, b, 0, 0) {}
    TaskTrigger(uint32_t subtype, int64_t a, int64_t b, int64_t d)
        : TaskTrigger(subtype, a, b, 0, d) {}
    TaskTrigger(uint32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d)
        : Task(code(TaskType::Trigger), subtype, a, b, c, d) {}

    void accept(HandlableTask* visitor) override { visitor->handleTrigger(this); }
};

} // namespace iotSdk
