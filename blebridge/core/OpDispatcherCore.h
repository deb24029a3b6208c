#pragma once

#include "blebridge/core/OpDispatcher.h"

namespace iotBtWindows {

struct BleContext;

// Takes every task and does nothing with it.
class OpDispatcherCore : public OpDispatcher {
public:
    explicit OpDispatcherCore(BleContext* context) : context(context) {}

    int32_t dispatchStatus(OpTaskStatus& task) override;
    int32_t dispatchScan(OpTaskScan& task) override;
    int32_t dispatchInsert(OpTaskInsert& task) override;
    int32_t dispatchInit(OpTaskInit& task) override;
    virtual ~OpDispatcherCore() = default;

    BleContext* context;
};

} // namespace iotBtWindows
