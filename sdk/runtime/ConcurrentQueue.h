#pragma once

#include <deque>
#include <mutex>

#include "sdk/base/Task.h"

namespace iotSdk {

// A mutex-guarded FIFO of tasks. The mutex is held only inside one operation.
template <typename T>
class ConcurrentQueue;

template <>
class ConcurrentQueue<Task*> {
public:
    ConcurrentQueue() = default;
    // Tasks left in the queue are not deleted.
    virtual ~ConcurrentQueue() = default;

    virtual void push(Task* task) {
        std::lock_guard<std::mutex> lock(mutex);
        items.push_back(task);
    }

    virtual Task* front() {
        std::lock_guard<std::mutex> lock(mutex);
        return items.empty() ? nullptr : items.front();
    }

    virtual Task* pop() {
        std::lock_guard<std::mutex> lock(mutex);
        if (items.empty()) {
            return nullptr;
        }
        Task* task = items.front();
        items.pop_front();
        return task;
    }

    // Removes every task; deletes those the queue owns (not the long-lived ones).
    void clear() {
        std::deque<Task*> removed;
        {
            std::lock_guard<std::mutex> lock(mutex);
            removed.swap(items);
        }
        for (Task* task : removed) {
            disposeTask(task);
        }
    }

    size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return items.size();
    }

    std::deque<Task*> items;
    std::mutex mutex;
};

} // namespace iotSdk
