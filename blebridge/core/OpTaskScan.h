#pragma once

#include "blebridge/core/OpCodes.h"
#include "blebridge/core/OpTask.h"

namespace iotBtWindows {

class OpTaskScan : public OpTask {
public:
    OpTaskScan(int32_t taskCode, void* data, uint64_t value, BridgeDevice* owner)
        : OpTask(iotBtWindows::code(OpKind::Scan), taskCode, data, value, owner) {}

    int32_t accept(OpDispatcher& dispatcher) override;
};

} // namespace iotBtWindows
