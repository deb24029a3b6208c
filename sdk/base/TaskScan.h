#pragma once

#include "sdk/base/HandlableTask.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskCodes.h"

namespace iotSdk {

// Bridge selection, connection and the periodic broadcasts (ScanStep); waits for the line.
class TaskScan : public Task {
public:
    TaskScan(uint32_t subtype, int64_t a, int64_t b) : TaskScan(subtype, a, b, 0, 0) {}
    TaskScan(uint32_t subtype, int64_t a, int64_t b, int64_t c) : TaskScan(subtype, a, b, c, 0) {}
    TaskScan(uint32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d)
        : Task(code(TaskType::Scan), subtype, a, b, c, d) {
        commandIndex = kScanUnitCommandIndex;
    }

    void accept(HandlableTask* visitor) override { visitor->handleScan(this); }
};

} // namespace iotSdk
