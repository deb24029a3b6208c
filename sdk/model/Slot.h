#pragma once

#include <atomic>
#include <cstdint>
#include <list>

namespace iotSdk {

class HandlableConfig;
class Task;

// One configurable item of one flash unit and the bookkeeping of its writes; the values
// themselves live in the unit's value store. Slots belong to the worker thread, except that
// host threads read sendable and touch the two atomic counters in send and read.
class Slot {
public:
    virtual ~Slot();

    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // Calls the visitor's operation for this slot's kind with (task, this).
    virtual void accept(HandlableConfig* visitor, Task* task) = 0;

    // Makes another slot the one whose read answers the validation of this item.
    void setGroup(Slot* groupSlot) { group = groupSlot; }

    // 1: host writes are counted and validated; 0: sent once, neither counted nor validated.
    uint8_t sendable = 1;
    // The item id of the item; -1 for a lock slot.
    int32_t itemId = -1;
    // Host writes of the item (on a lock slot: of all its linked items).
    std::atomic<uint32_t> writeCount{0};
    // writeCount when a validated write of the item was last registered.
    uint32_t requestedCount = 0;
    // The requestedCount that validation last settled (confirmed or abandoned).
    std::atomic<uint32_t> confirmedCount{0};
    // Times the registered write was sent again by validation.
    uint32_t retries = 0;
    // On a group slot: the item slots whose registered writes await comparison, front first.
    std::list<Slot*> children;
    // The slot whose read answers the validation of this item; the slot itself by default.
    Slot* group = this;
    // The lock slot this item shares with related items; null for lock, stats and summary.
    Slot* lock = nullptr;
    // On a group slot: validation reads issued for the group so far.
    uint64_t round = 0;
    // The group's round at the item's latest send under validation.
    uint64_t writeRound = 0;
    // On a group slot: the next validation step (0 read, 1 compare, 2 resend).
    uint32_t validationState = 0;

protected:
    Slot(int32_t itemId, Slot* lock) : itemId(itemId), lock(lock) {}
};

} // namespace iotSdk
