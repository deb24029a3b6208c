#pragma once

#include "blebridge/core/OpDispatcher.h"

namespace iotBtWindows {

struct BleContext;

// Routes the tasks that the host runs through kvIotBle_executeRxTxTask to the context's
// handler by class and code; every other code is taken and does nothing. Always 0.
class OpDispatcherRxTx : public OpDispatcher {
public:
    explicit OpDispatcherRxTx(BleContext* context) : context(context) {}

    int32_t dispatchStatus(OpTaskStatus& task) override;
    int32_t dispatchScan(OpTaskScan& task) override;
    int32_t dispatchInsert(OpTaskInsert& task) override;
    int32_t dispatchInit(OpTaskInit& task) override;
    virtual ~OpDispatcherRxTx() = default;

    BleContext* context;
};

} // namespace iotBtWindows
