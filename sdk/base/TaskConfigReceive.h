#pragma once

#include "sdk/base/HandlableTask.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/base/TaskConfig.h"

namespace iotSdk {

// Received bytes for the answer parser. The task owns the bytes; a task deleted unrun (a queue
// reset) frees them too.
class TaskConfigReceive : public TaskConfig {
public:
    TaskConfigReceive(size_t length, uint8_t* bytes) : TaskConfig(nullptr, nullptr, nullptr) {
        type = code(TaskType::ConfigReceive);
        receivedLength = length;
        receivedBytes = bytes;
    }
    ~TaskConfigReceive() override { releaseBytes(); }

    void releaseBytes() {
        delete[] receivedBytes;
        receivedBytes = nullptr;
        receivedLength = 0;
    }

    void accept(HandlableTask* visitor) override { visitor->handleConfigReceive(this); }
    bool isReadyAt(TimePoint, TimePoint, Duration) const override { return true; }
};

} // namespace iotSdk
