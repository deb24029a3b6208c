#pragma once

#include "sdk/runtime/HandlableTask.h"
#include "sdk/runtime/Task.h"
#include "sdk/runtime/TaskCodes.h"

namespace iotSdk {

// Bridge status requests (StatusKind); always ready.
class TaskStatus : public Task {
public:
    TaskStatus(uint32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d)
        : Task(code(TaskType::Status), subtype, a, b, c, d) {}

    void accept(HandlableTask* visitor) override { visitor->handleStatus(this); }
    bool isReadyAt(TimePoint, TimePoint, Duration) const override { return true; }
};

} // namespace iotSdk
