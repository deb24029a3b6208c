/*
 * Keeps one plain buffer per item, guarded by a single lock for the whole store. A read takes the
 * lock and returns a pointer into the live buffer, so the lock stays held until the matching
 * release on the same thread; until then stores and reads by other threads wait. The owner and
 * depth pair lets the holding thread enter again, so a get inside another get, or a store between
 * get and release, does not block itself.
 */
#include "sdk/model/DataAccessorProperty.h"

#include <algorithm>

#include "sdk/model/ValueSet.h"

namespace iotSdk {

namespace {

constexpr size_t kReported = static_cast<size_t>(ValueSet::Reported);
constexpr size_t kRequested = static_cast<size_t>(ValueSet::Requested);

} // namespace

DataAccessorProperty::DataAccessorProperty() {
    ArrayBuffering<unsigned char>* const table[kBufferedItemCount] = {
        &values.item0,  &values.item1,  &values.item2,  &values.item3,  &values.item4,
        &values.item5,  &values.item6,  &values.item7,  &values.item8,  &values.item9,
        &values.item10, &values.item11, &values.item12, &values.item13, &values.item14,
    };
    // Both sets point at the same buffer, so a stored request replaces what getValue returns.
    for (size_t item = 0; item < kBufferedItemCount; ++item) {
        buffers[item][kReported] = table[item];
        buffers[item][kRequested] = table[item];
    }
}

void DataAccessorProperty::enter() {
    const std::thread::id self = std::this_thread::get_id();
    // Relaxed order is enough: only this thread stores its own id, so a match cannot be another
    // thread's doing.
    if (owner.load(std::memory_order_relaxed) == self) {
        ++depth;
        return;
    }
    guard.lock();
    owner.store(self, std::memory_order_relaxed);
    depth = 1;
}

void DataAccessorProperty::leave() {
    // A release from a thread that does not hold the lock changes nothing.
    if (owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
        return;
    }
    if (--depth == 0) {
        // Cleared before the unlock; afterwards it could wipe out the id of the next holder.
        owner.store(std::thread::id(), std::memory_order_relaxed);
        guard.unlock();
    }
}

int32_t DataAccessorProperty::read(uint64_t item, size_t set, size_t* size, const uint8_t** data) {
    if (item >= kBufferedItemCount) {
        if (size != nullptr) {
            *size = 0;
        }
        if (data != nullptr) {
            *data = nullptr;
        }
        return StatusUnsupported;
    }
    enter();
    ArrayBuffering<unsigned char>* buffer = buffers[item][set];
    if (size != nullptr) {
        *size = buffer->size();
    }
    if (data != nullptr) {
        *data = buffer->data();
    }
    return StatusOk;
}

int32_t DataAccessorProperty::store(uint64_t item, size_t set, size_t length,
                                    const uint8_t* bytes) {
    if (item >= kBufferedItemCount) {
        return StatusUnsupported;
    }
    enter();
    ArrayBuffering<unsigned char>* buffer = buffers[item][set];
    const size_t count = buffer->size();
    // Bytes beyond the given length keep their earlier contents.
    if (bytes != nullptr) {
        std::copy(bytes, bytes + std::min(length, count), buffer->data());
    }
    leave();
    // A null pointer leaves the buffer untouched; a length of 6 for a count of 4 stores the first
    // 4 bytes. Both return StatusSizeDiffersProperty.
    return length == count && bytes != nullptr ? StatusOk : StatusSizeDiffersProperty;
}

void DataAccessorProperty::release(uint64_t item) {
    if (item < kBufferedItemCount) {
        leave();
    }
}

int32_t DataAccessorProperty::getValue(uint64_t item, size_t* size, const uint8_t** data) {
    return read(item, kReported, size, data);
}

int32_t DataAccessorProperty::getRequest(uint64_t item, size_t* size, const uint8_t** data) {
    return read(item, kRequested, size, data);
}

// No record is kept of whether a value was ever stored, so the answer is fixed.
bool DataAccessorProperty::isValueUnset(uint64_t) { return false; }

bool DataAccessorProperty::isRequestUnset(uint64_t) { return false; }

int32_t DataAccessorProperty::setValue(uint64_t item, size_t length, const uint8_t* bytes) {
    return store(item, kReported, length, bytes);
}

int32_t DataAccessorProperty::setRequest(uint64_t item, size_t length, const uint8_t* bytes) {
    return store(item, kRequested, length, bytes);
}

void DataAccessorProperty::releaseValue(uint64_t item) { release(item); }

void DataAccessorProperty::releaseRequest(uint64_t item) { release(item); }

uint8_t DataAccessorProperty::getFlag(uint64_t) { return 0; }

void DataAccessorProperty::setFlag(uint64_t, uint8_t) {}

} // namespace iotSdk
