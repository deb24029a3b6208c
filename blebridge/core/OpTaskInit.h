#pragma once

#include "blebridge/core/OpCodes.h"
#include "blebridge/core/OpTask.h"

namespace iotBtWindows {

class OpTaskInit : public OpTask {
public:
    OpTaskInit(int32_t taskCode, void* data, uint64_t value, BridgeDevice* owner)
        : OpTask(iotBtWindows::code(OpKind::Init), taskCode, data, value, owner) {}

    int32_t accept(OpDispatcher& dispatcher) override;
};

} // namespace iotBtWindows
