#pragma once

#include "sdk/runtime/ConcurrentQueue.h"

namespace iotSdk {

// The trigger queue. Each trigger holds the line for its whole sequence, so the line fires only
// a few triggers a second: a trigger for a target that already has one waiting is merged into
// the waiting one (the new task is deleted), and the queue holds at most one trigger per target.
// A flash then fires no later than the line allows, and writes behind the triggers are not held
// back by a backlog. Waiting triggers keep their order.
class ConcurrentQueueTrigger : public ConcurrentQueue<Task*> {
public:
    ConcurrentQueueTrigger() = default;
    ~ConcurrentQueueTrigger() override = default;

    void push(Task* task) override;

    // True when both are triggers of one target: the same group value, or (group value 0) the
    // same unit.
    static bool sameTarget(const Task* waiting, const Task* added);
};

} // namespace iotSdk
