#pragma once

#include <cstdint>
#include <list>

#include "sdk/base/SdkClock.h"

namespace iotSdk {

class HandlableTask;
class Slot;

// One piece of work: a type, a subtype and four 64-bit arguments, run by double dispatch.
// By convention c is the bridge or object the task is about and d the unit.
class Task {
public:
    Task() = default;
    Task(uint32_t type, uint32_t subtype, int64_t a, int64_t b)
        : type(type), subtype(subtype), a(a), b(b) {}
    Task(uint32_t type, uint32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d)
        : type(type), subtype(subtype), a(a), b(b), c(c), d(d) {}
    virtual ~Task() = default;

    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual void accept(HandlableTask* visitor) = 0;

    // True when both the line (lastExchange + hold) and, for a task with a unit in d, the
    // unit's pacing (pacingStart + unitDelay) lie strictly before now.
    bool isDue(TimePoint lastExchange, Duration hold, Duration unitDelay) const {
        return isDueAt(clockNow(), lastExchange, hold, unitDelay);
    }
    bool isReady(TimePoint lastExchange, Duration hold) const {
        return isReadyAt(clockNow(), lastExchange, hold);
    }

    bool isDueAt(TimePoint now, TimePoint lastExchange, Duration hold, Duration unitDelay) const;
    // The readiness rule of the task's class, evaluated at the given time.
    virtual bool isReadyAt(TimePoint now, TimePoint lastExchange, Duration hold) const;

    virtual void onDone() {}

    // Arguments that carry pointers (an item task's unit, a library's bridge object); handles
    // are numbers, looked up in SdkHandleRegistry.
    template <typename T>
    static T* asPointer(int64_t value) {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
    }
    template <typename T>
    static int64_t fromPointer(const T* pointer) {
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer));
    }

    uint32_t type = 0xFFFFFFFFu;
    uint32_t subtype = 0;
    int64_t a = 0;
    int64_t b = 0;
    int64_t c = 0;
    int64_t d = 0;
    // Index of the command whose answer this task's exchange awaits; -1 for none.
    int32_t commandIndex = -1;
    // Group slots whose writes await validation (only a unit's validation task uses it).
    std::list<Slot*> pending;
    // Set by the owner of a long-lived task (the worker's scan tasks, a unit's own tasks):
    // queues and handlers then never delete it.
    bool persistent = false;
};

// Deletes a task unless it belongs to a long-lived owner.
inline void disposeTask(Task* task) {
    if (task != nullptr && !task->persistent) {
        delete task;
    }
}

} // namespace iotSdk
