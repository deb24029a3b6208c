#pragma once

#include <list>

#include "sdk/runtime/ConcurrentQueue.h"

namespace iotSdk {

// The validation rotation: each unit's validation task at most once, served round-robin.
// The tasks belong to their units and are never deleted here.
class ConcurrentQueueValidation : public ConcurrentQueue<Task*> {
public:
    ~ConcurrentQueueValidation() override = default;

    void push(Task* task) override;
    // First task with pending work; tasks whose pending list became empty leave the rotation.
    Task* front() override;
    // Moves the first task to the back and returns the task now first.
    Task* pop() override;

    bool contains(Task* task);

    std::list<Task*> rotation;

protected:
    size_t countLocked() const override { return rotation.size(); }
};

} // namespace iotSdk
