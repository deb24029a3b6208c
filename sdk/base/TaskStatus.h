/*
 * Wraps a status request as a task: the constructor fixes the type code and passes its arguments
 * on, and accept routes it to handleStatus.
 */
#pragma once

#include "sdk/base/HandlableTask.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskCodes.h"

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
