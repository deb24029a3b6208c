#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>

#include "sdk/base/Task.h"

namespace iotSdk {

// A mutex-guarded FIFO of tasks. The mutex is held only inside one operation. The number of
// queued tasks is also published in an atomic, so that the worker's idle turns see an empty
// queue without taking its mutex.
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
        publishCount(items.size());
    }

    virtual Task* front() {
        if (isEmpty()) {
            return nullptr;
        }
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
        publishCount(items.size());
        return task;
    }

    // Whether the queue held no task at its last change; takes no lock.
    bool isEmpty() const { return queued.load(std::memory_order_acquire) == 0; }

    // Removes every task and hands them to the caller, front first.
    std::deque<Task*> takeAll() {
        std::deque<Task*> removed;
        std::lock_guard<std::mutex> lock(mutex);
        removed.swap(items);
        publishCount(countLocked());
        return removed;
    }

    // Removes every task; deletes those the queue owns (not the long-lived ones).
    void clear() {
        for (Task* task : takeAll()) {
            disposeTask(task);
        }
    }

    size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return items.size();
    }

    std::deque<Task*> items;
    std::mutex mutex;

protected:
    // The number of tasks the queue holds; called with the mutex held.
    virtual size_t countLocked() const { return items.size(); }
    // Called with the mutex held after every change.
    void publishCount(size_t count) { queued.store(count, std::memory_order_release); }

private:
    std::atomic<size_t> queued{0};
};

} // namespace iotSdk
