#pragma once

#include "sdk/base/HandlableTask.h"

namespace iotSdk {

struct SdkContext;

// The visitor of executeCoreTask, on the host's calling thread: starts the SDK and hands
// bridge status polls to the worker; every other task is dropped.
class SdkCoreTaskHandler : public HandlableTask {
public:
    explicit SdkCoreTaskHandler(SdkContext* context) : context(context) {}

    void handleInsert(Task* task) override;
    void handleInit(Task* task) override;
    void handleTrigger(Task* task) override;
    void handleStatus(Task* task) override;
    void handleScan(Task* task) override;
    void handleConfigWrite(Task* task) override;
    void handleConfigValidate(Task* task) override;
    void handleConfigUpdate(Task* task) override;
    void handleConfigReceive(Task* task) override;
    virtual ~SdkCoreTaskHandler() = default;

    SdkContext* context;
};

} // namespace iotSdk
