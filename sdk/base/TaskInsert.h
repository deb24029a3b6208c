#pragma once

#include "sdk/base/HandlableTask.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskCodes.h"

namespace iotSdk {

// Bridge and unit registration steps (InsertKind); always ready.
class TaskInsert : public Task {
public:
    TaskInsert(uint32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d)
        : Task(code(TaskType::Insert), subtype, a, b, c, d) {}

    void accept(HandlableTask* visitor) override { visitor->handleInsert(this); }
    bool isReadyAt(TimePoint, TimePoint, Duration) const override { return true; }
};

} // namespace iotSdk
