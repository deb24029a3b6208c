#pragma once

#include "sdk/base/HandlableTask.h"

namespace iotSdk {

struct SdkContext;

// The UI side's task visitor: deletes every task it is given.
class SdkUITaskHandler final : public HandlableTask {
public:
    explicit SdkUITaskHandler(SdkContext* context) : context(context) {}

    void handleInsert(Task* task) override { drop(task); }
    void handleInit(Task* task) override { drop(task); }
    void handleTrigger(Task* task) override { drop(task); }
    void handleStatus(Task* task) override { drop(task); }
    void handleScan(Task* task) override { drop(task); }
    void handleConfigWrite(Task* task) override { drop(task); }
    void handleConfigValidate(Task* task) override { drop(task); }
    void handleConfigUpdate(Task* task) override { drop(task); }
    void handleConfigReceive(Task* task) override { drop(task); }

    SdkContext* context;

private:
    static void drop(Task* task);
};

} // namespace iotSdk
