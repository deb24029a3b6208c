#include "sdk/runtime/ConcurrentQueueValidation.h"

#include <algorithm>

namespace iotSdk {

void ConcurrentQueueValidation::push(Task* task) {
    std::lock_guard<std::mutex> lock(mutex);
    if (std::find(rotation.begin(), rotation.end(), task) == rotation.end()) {
        rotation.push_back(task);
        publishCount(rotation.size());
    }
}

Task* ConcurrentQueueValidation::front() {
    if (isEmpty()) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex);
    while (!rotation.empty()) {
        Task* task = rotation.front();
        if (task != nullptr && !task->pending.empty()) {
            return task;
        }
        rotation.pop_front();
        publishCount(rotation.size());
    }
    return nullptr;
}

Task* ConcurrentQueueValidation::pop() {
    std::lock_guard<std::mutex> lock(mutex);
    if (rotation.empty()) {
        return nullptr;
    }
    rotation.splice(rotation.end(), rotation, rotation.begin());
    return rotation.front();
}

bool ConcurrentQueueValidation::contains(Task* task) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(rotation.begin(), rotation.end(), task) != rotation.end();
}

} // namespace iotSdk
