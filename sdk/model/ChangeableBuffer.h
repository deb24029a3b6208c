#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sdk/model/ChangeableBufferCallbackInterface.h"
#include "sdk/model/MultimediaBuffer.h"

namespace iotSdk {

// A ring that publishes every commit and reports, with the flag F, a committed value that
// differs from the value in the readers' entry (the entry acquired last, which need not be the
// one committed last). readEntry always names an entry, so the writer always steps over it.
template <typename T, std::size_t Count, std::size_t N, std::uint8_t F>
class ChangeableBuffer : public MultimediaBuffer<T, Count, N> {
    using Base = MultimediaBuffer<T, Count, N>;

public:
    ChangeableBuffer() = default;

    // Replaces the receiver of the change reports and the item id passed to it.
    void setCallback(ChangeableBufferCallbackInterface* receiver, uint32_t item) {
        itemId.store(item, std::memory_order_relaxed);
        callback.store(receiver, std::memory_order_release);
    }

    T* commitWrite() override {
        const bool changed = differsFromReaders();
        if (changed) {
            reportChange();
        }
        publishWrite();
        return this->entryAt(this->writeSlot);
    }

    // commitWrite in two steps, for a writer that must not report while it holds its own lock:
    // commitQuietly publishes like commitWrite but reports nothing, and returns whether the
    // committed value differs from the readers' entry; the writer then calls reportChange.
    bool commitQuietly() {
        const bool changed = differsFromReaders();
        publishWrite();
        return changed;
    }

    // Reports a change of this ring's item to the receiver, if one is set.
    void reportChange() {
        ChangeableBufferCallbackInterface* receiver = callback.load(std::memory_order_acquire);
        if (receiver != nullptr) {
            receiver->onBufferChanged(itemId.load(std::memory_order_relaxed),
                                      changeFlag != 0 ? 1u : 0u);
        }
    }

    // Gives up this thread's entry; the readers' entry keeps naming it.
    void releaseRead() override { this->dropHold(); }

private:
    bool differsFromReaders() {
        const T* written = this->entryAt(this->writeSlot);
        const T* readers = this->readEntry.load(std::memory_order_seq_cst);
        return !std::equal(written, written + N, readers);
    }

    // The next write entry: the first entry after this one that no reader holds. Readers hold
    // at most a few entries, so one is free; if every other entry were held, the commit is not
    // published and the next write fills the same entry again.
    void publishWrite() {
        std::size_t candidate = Base::following(this->writeSlot);
        for (std::size_t step = 1; step < Count; ++step) {
            if (this->isFree(candidate)) {
                this->publish(candidate);
                break;
            }
            candidate = Base::following(candidate);
        }
        this->markWritten();
    }

    std::atomic<ChangeableBufferCallbackInterface*> callback{nullptr};
    std::atomic<uint32_t> itemId{0};
    const std::uint8_t changeFlag = F;
};

} // namespace iotSdk
