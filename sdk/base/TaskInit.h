/*
 * Wraps one initialise step as a task whose type code is fixed at construction and which accept
 * hands to the visitor's handleInit.
 */
#pragma once

#include "sdk/base/HandlableTask.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskCodes.h"

namespace iotSdk {

// Initialise steps (InitStep); always ready.
class TaskInit : public Task {
public:
    // The last argument lands in d, not c; c is 0.
    TaskInit(uint32_t subtype, int64_t a, int64_t b, int64_t d)
        : Task(code(TaskType::Init), subtype, a, b, 0, d) {}
    TaskInit(uint32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d)
        : Task(code(TaskType::Init), subtype, a, b, c, d) {}

    void accept(HandlableTask* visitor) override { visitor->handleInit(this); }
    bool isReadyAt(TimePoint, TimePoint, Duration) const override { return true; }
};

} // namespace iotSdk
