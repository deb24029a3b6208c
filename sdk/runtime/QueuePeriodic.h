#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace iotSdk {

class Task;

// Round-robin over task lists (the scan lists and every unit's update list), one task per turn,
// with per-list cycle bits and progress percents. The lists are owned elsewhere.
class QueuePeriodic {
public:
    using TaskList = std::vector<Task*>;

    QueuePeriodic() = default;
    virtual ~QueuePeriodic() = default;

    // Both register a list that holds a task and is not registered yet; anything else is
    // ignored.
    void addQueue(TaskList* list);
    void insertQueueAfter(TaskList* list, TaskList* after);
    Task* current();
    Task* next();
    bool isCycleComplete();
    uint8_t progress();
    void restart();
    void clear();

    // Read-only views for diagnostics and tests.
    size_t listCount();
    int32_t currentListIndex();
    std::vector<TaskList*> registeredLists();

    int32_t currentIndex = -1;
    std::mutex mutex;
    std::vector<TaskList*> lists;
    std::vector<int32_t> cursors;
    std::vector<bool> cycled;
    std::vector<uint8_t> percents;
    uint8_t progressPercent = 0;
    uint8_t allCycled = 0;

private:
    // The number of registered lists, published after every change so that an idle turn sees
    // an empty queue without taking the mutex.
    std::atomic<size_t> registered{0};

    bool allQueuesCycled() const;
    bool isRegistered(const TaskList* list) const;
    static bool hasTask(const TaskList* list);
    void clampCurrentIndex();
    // Moves list i's cursor one step forward (wrapping) and updates its cycle bit.
    void advanceCursor(size_t i);
    // The task at list i's cursor after skipping null entries; null when the list has none.
    Task* taskAtCursor(size_t i);
};

} // namespace iotSdk
