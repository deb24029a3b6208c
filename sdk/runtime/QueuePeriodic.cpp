#include "sdk/runtime/QueuePeriodic.h"

#include <algorithm>

namespace iotSdk {

bool QueuePeriodic::hasTask(const TaskList* list) {
    if (list == nullptr) {
        return false;
    }
    return std::any_of(list->begin(), list->end(), [](Task* t) { return t != nullptr; });
}

bool QueuePeriodic::isRegistered(const TaskList* list) const {
    return std::find(lists.begin(), lists.end(), list) != lists.end();
}

void QueuePeriodic::addQueue(TaskList* list) {
    std::lock_guard<std::mutex> lock(mutex);
    // A list is served once per pass however often it is added.
    if (!hasTask(list) || isRegistered(list)) {
        return;
    }
    lists.push_back(list);
    cursors.push_back(-1);
    cycled.push_back(false);
    percents.push_back(0);
    allCycled = 0;
    currentIndex += 1;
    clampCurrentIndex();
    registered.store(lists.size(), std::memory_order_release);
}

void QueuePeriodic::insertQueueAfter(TaskList* list, TaskList* after) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!hasTask(list) || isRegistered(list)) {
        return;
    }
    size_t n = lists.size();
    auto found = std::find(lists.begin(), lists.end(), after);
    if (found != lists.end()) {
        n = static_cast<size_t>(found - lists.begin()) + 1;
    }
    if (static_cast<int64_t>(n) >= currentIndex) {
        currentIndex += 1;
    }
    lists.insert(lists.begin() + static_cast<std::ptrdiff_t>(n), list);
    cursors.insert(cursors.begin() + static_cast<std::ptrdiff_t>(n), -1);
    cycled.insert(cycled.begin() + static_cast<std::ptrdiff_t>(n), false);
    percents.insert(percents.begin() + static_cast<std::ptrdiff_t>(n), 0);
    allCycled = 0;
    clampCurrentIndex();
    registered.store(lists.size(), std::memory_order_release);
}

void QueuePeriodic::clampCurrentIndex() {
    // Keeps the index inside the registered lists (it can only drift past the end when the
    // queue grows from empty).
    if (lists.empty()) {
        currentIndex = -1;
    } else if (currentIndex < 0 || currentIndex >= static_cast<int32_t>(lists.size())) {
        currentIndex = currentIndex < 0 ? 0 : static_cast<int32_t>(lists.size()) - 1;
    }
}

Task* QueuePeriodic::taskAtCursor(size_t i) {
    TaskList* list = lists[i];
    const int32_t size = static_cast<int32_t>(list->size());
    if (size == 0) {
        return nullptr; // emptied by its owner: holds no task for this pass
    }
    int32_t c = std::max(cursors[i], 0);
    cursors[i] = c < size ? c : 0;
    if (c >= size - 1) {
        cycled[i] = true;
    }
    Task* task = (*list)[static_cast<size_t>(cursors[i])];
    for (int32_t steps = 0; task == nullptr && steps < size; ++steps) {
        const int32_t k = cursors[i] + 1;
        cursors[i] = k % size;
        if (k >= size - 1) {
            cycled[i] = true;
        }
        task = (*list)[static_cast<size_t>(cursors[i])];
    }
    return task;
}

Task* QueuePeriodic::current() {
    if (registered.load(std::memory_order_acquire) == 0) {
        return nullptr; // no list: nothing to lock for
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (lists.empty()) {
        return nullptr;
    }
    clampCurrentIndex();
    // A list that its owner emptied holds no task for this pass: the turn passes to the next
    // list, so the queue never stalls on it.
    for (size_t attempt = 0; attempt < lists.size(); ++attempt) {
        if (Task* task = taskAtCursor(static_cast<size_t>(currentIndex))) {
            return task;
        }
        currentIndex = static_cast<int32_t>((static_cast<size_t>(currentIndex) + 1) % lists.size());
    }
    return nullptr;
}

void QueuePeriodic::advanceCursor(size_t i) {
    const int32_t size = static_cast<int32_t>(lists[i]->size());
    if (size == 0) {
        return;
    }
    const int32_t k = cursors[i] + 1;
    cursors[i] = k % size;
    if (k >= size - 1) {
        cycled[i] = true;
    }
}

Task* QueuePeriodic::next() {
    std::lock_guard<std::mutex> lock(mutex);
    if (lists.empty()) {
        return nullptr;
    }
    clampCurrentIndex();
    if (allQueuesCycled()) {
        allCycled = 1;
    }
    const size_t listTotal = lists.size();
    // Null entries and emptied lists are passed over; the bound ends the walk when no list
    // holds a task any more.
    size_t bound = listTotal;
    for (const TaskList* list : lists) {
        bound += list->size();
    }
    for (size_t attempt = 0; attempt < bound; ++attempt) {
        const size_t cur = static_cast<size_t>(currentIndex);
        const int32_t size = static_cast<int32_t>(lists[cur]->size());
        const int32_t c = std::max(cursors[cur], 0);
        if (allCycled != 0) {
            percents[cur] = 100;
        } else if (size > 1) {
            const float ratio = static_cast<float>(c) / static_cast<float>(size - 1);
            const int pct = std::clamp(static_cast<int>(ratio * 100.0f), 0, 100);
            percents[cur] = std::max(percents[cur], static_cast<uint8_t>(pct));
        }
        const uint8_t best = *std::max_element(percents.begin(), percents.end());
        progressPercent = std::max(progressPercent, best);

        currentIndex = static_cast<int32_t>((cur + 1) % listTotal);
        const size_t nextList = static_cast<size_t>(currentIndex);
        advanceCursor(nextList);
        const int32_t nextSize = static_cast<int32_t>(lists[nextList]->size());
        if (nextSize > 0) {
            Task* task = (*lists[nextList])[static_cast<size_t>(cursors[nextList])];
            if (task != nullptr) {
                return task;
            }
        }
    }
    return nullptr;
}

bool QueuePeriodic::isCycleComplete() {
    std::lock_guard<std::mutex> lock(mutex);
    return allCycled != 0;
}

uint8_t QueuePeriodic::progress() {
    std::lock_guard<std::mutex> lock(mutex);
    return progressPercent;
}

bool QueuePeriodic::allQueuesCycled() const {
    return std::all_of(cycled.begin(), cycled.end(), [](bool bit) { return bit; });
}

void QueuePeriodic::restart() {
    std::lock_guard<std::mutex> lock(mutex);
    currentIndex = lists.empty() ? -1 : 0;
    std::fill(cursors.begin(), cursors.end(), -1);
    std::fill(cycled.begin(), cycled.end(), false);
    std::fill(percents.begin(), percents.end(), 0);
    allCycled = 0;
    progressPercent = 0;
}

void QueuePeriodic::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    lists.clear();
    cursors.clear();
    cycled.clear();
    percents.clear();
    currentIndex = -1;
    allCycled = 0;
    progressPercent = 0;
    registered.store(0, std::memory_order_release);
}

size_t QueuePeriodic::listCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return lists.size();
}

int32_t QueuePeriodic::currentListIndex() {
    std::lock_guard<std::mutex> lock(mutex);
    return currentIndex;
}

std::vector<QueuePeriodic::TaskList*> QueuePeriodic::registeredLists() {
    std::lock_guard<std::mutex> lock(mutex);
    return lists;
}

} // namespace iotSdk
