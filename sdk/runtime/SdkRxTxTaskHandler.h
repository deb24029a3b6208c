#pragma once

#include "sdk/base/HandlableTask.h"

namespace iotSdk {

struct SdkContext;
class Task;
class TaskConfigValidate;

// The task visitor of the radio side: gives every task its step on the worker thread (or on
// the thread that executes a task directly) and deletes the tasks it owns once run. The
// worker's persistent scan tasks and a unit's own update, validation and first-contact tasks
// stay with their owners.
class SdkRxTxTaskHandler : public HandlableTask {
public:
    explicit SdkRxTxTaskHandler(SdkContext* context) : context(context) {}
    virtual ~SdkRxTxTaskHandler() = default;

    SdkRxTxTaskHandler(const SdkRxTxTaskHandler&) = delete;
    SdkRxTxTaskHandler& operator=(const SdkRxTxTaskHandler&) = delete;

    void handleInsert(Task* task) override;
    void handleInit(Task* task) override;
    void handleTrigger(Task* task) override;
    void handleStatus(Task* task) override;
    void handleScan(Task* task) override;
    void handleConfigWrite(Task* task) override;
    void handleConfigValidate(Task* task) override;
    void handleConfigUpdate(Task* task) override;
    void handleConfigReceive(Task* task) override;

    // ---- The validation round of a unit's writes (SdkRxTxTaskHandlerValidate.cpp) ----
    // One step of the round: reads, compares or resends until a step says to stop.
    void validateUnit(TaskConfigValidate* task);
    // Each returns whether the round may go on within the same run.
    bool validateRead(TaskConfigValidate* task);
    bool validateCompare(TaskConfigValidate* task);
    bool validateResend(TaskConfigValidate* task);

    SdkContext* context;

private:
    // Runs the task at once in the BLE library, when one is bound.
    void toBleLibrary(Task* task);
    // Opens the USB bridge; when it opens, gives it its product id and tells the host.
    void connectUsbBridge();
    void bridgeRegistered(Task* task);
    void bridgeConnected();
};

} // namespace iotSdk
