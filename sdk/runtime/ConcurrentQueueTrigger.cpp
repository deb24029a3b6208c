#include "sdk/runtime/ConcurrentQueueTrigger.h"

#include <algorithm>

#include "sdk/base/TaskCodes.h"

namespace iotSdk {

bool ConcurrentQueueTrigger::sameTarget(const Task* waiting, const Task* added) {
    const uint32_t trigger = code(TaskType::Trigger);
    if (waiting == nullptr || added == nullptr || waiting->type != trigger ||
        added->type != trigger) {
        return false;
    }
    return waiting->a == added->a && (added->a != 0 || waiting->d == added->d);
}

void ConcurrentQueueTrigger::push(Task* task) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        const bool merged = std::any_of(items.begin(), items.end(), [task](const Task* waiting) {
            return sameTarget(waiting, task);
        });
        if (!merged) {
            items.push_back(task);
            return;
        }
    }
    disposeTask(task);
}

} // namespace iotSdk
