#pragma once

#include <array>
#include <cstring>

#include "sdk/base/HandlableTask.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/base/TaskConfig.h"

namespace iotSdk {

// Received bytes for the answer parser, copied into the task. A frame of up to
// kInlineCapacity bytes (every USB read and BLE notification) is kept inside the task itself,
// so taking up a frame costs one allocation, the task's; a longer one gets a buffer of its own,
// which the task frees, run or not (a queue reset deletes it unrun).
class TaskConfigReceive : public TaskConfig {
public:
    static constexpr size_t kInlineCapacity = 64;

    // A null bytes with a non-zero length gives that many zeros.
    TaskConfigReceive(size_t length, const uint8_t* bytes) : TaskConfig(nullptr, nullptr, nullptr) {
        type = code(TaskType::ConfigReceive);
        receivedBytes = length <= kInlineCapacity ? inlineBytes.data() : new uint8_t[length]();
        if (bytes != nullptr && length > 0) {
            std::memcpy(receivedBytes, bytes, length);
        }
        receivedLength = length;
    }
    ~TaskConfigReceive() override { releaseBytes(); }

    TaskConfigReceive(const TaskConfigReceive&) = delete;
    TaskConfigReceive& operator=(const TaskConfigReceive&) = delete;

    void releaseBytes() {
        if (receivedBytes != inlineBytes.data()) {
            delete[] receivedBytes;
        }
        receivedBytes = nullptr;
        receivedLength = 0;
    }

    void accept(HandlableTask* visitor) override { visitor->handleConfigReceive(this); }
    bool isReadyAt(TimePoint, TimePoint, Duration) const override { return true; }

private:
    std::array<uint8_t, kInlineCapacity> inlineBytes{};
};

} // namespace iotSdk
