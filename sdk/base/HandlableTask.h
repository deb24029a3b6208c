#pragma once

namespace iotSdk {

class Task;

// Task visitor: one operation per task class. Each implementation decides which tasks it deletes.
class HandlableTask {
public:
    virtual void handleInsert(Task* task) = 0;
    virtual void handleInit(Task* task) = 0;
    virtual void handleTrigger(Task* task) = 0;
    virtual void handleStatus(Task* task) = 0;
    virtual void handleScan(Task* task) = 0;
    virtual void handleConfigWrite(Task* task) = 0;
    virtual void handleConfigValidate(Task* task) = 0;
    virtual void handleConfigUpdate(Task* task) = 0;
    virtual void handleConfigReceive(Task* task) = 0;

protected:
    ~HandlableTask() = default;
};

} // namespace iotSdk
