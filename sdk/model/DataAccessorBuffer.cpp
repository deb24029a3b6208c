/*
 * Stores and hands out a unit's item values through one ring per item and value set. The get, set
 * and release calls reduce to an item id and a set, check the id against kBufferedItemCount and
 * then jump through ringOps to a function made for that one ring. A store takes the ring's writer
 * flag, fills the write entry, commits it, clears the flag and only then reports a change. A read
 * takes hold of an entry without the flag, and the hold lasts until the matching release on the
 * same thread.
 */
#include "sdk/model/DataAccessorBuffer.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <type_traits>

namespace iotSdk {

namespace {

size_t setIndex(ValueSet set) { return static_cast<size_t>(set); }

// Reports a change and gives the store's result back, so that the store ends in a tail call.
template <typename Ring>
[[gnu::noinline]] int32_t reportThenReturn(Ring& ring, int32_t status) {
    ring.reportChange();
    return status;
}

// Commits the filled write entry, lets go of the writers' flag and then reports a change:
// the report may reach the host, whose code may store again.
template <typename Ring>
inline int32_t commitAndReport(Ring& ring, std::atomic_flag& flag, int32_t status) {
    const bool changed = ring.commitQuietly();
    // Pairs with the acquire in test_and_set, so the next writer sees the ring as this commit left
    // it. A callback that stores the same item would wait for ever in storeWaiting if the flag
    // were still held during the report.
    flag.clear(std::memory_order_release);
    if (changed) {
        return reportThenReturn(ring, status);
    }
    return status;
}

// A store of a short or absent value, or one that found another writer: waits for the flag,
// which is held for a copy and a commit only, and zero-fills what the value lacks.
template <typename Ring>
[[gnu::noinline]] int32_t storeWaiting(Ring& ring, std::atomic_flag& flag, size_t count,
                                       size_t length, const uint8_t* bytes) {
    while (flag.test_and_set(std::memory_order_acquire)) {
        std::this_thread::yield();
    }
    // With a count of 4 and a length of 2, kept is 2: bytes 0 and 1 are copied, 2 and 3 become 0.
    // A null pointer gives 0, so the whole value is zeroed. The zeros are needed because the entry
    // is reused and may still hold an older value.
    const size_t kept = bytes != nullptr ? std::min(length, count) : 0;
    // Naming the class in the call bypasses virtual dispatch; the exact ring type is known here.
    unsigned char* entry = ring.Ring::writeBuffer();
    for (size_t i = 0; i < count; ++i) {
        entry[i] = i < kept ? bytes[i] : 0;
    }
    // StatusSizeDiffers does not mean that the store was refused: the padded or cut value has been
    // committed all the same.
    return commitAndReport(ring, flag,
                           bytes != nullptr && length == count ? StatusOk : StatusSizeDiffers);
}

} // namespace

template <typename Visit>
void DataAccessorBuffer::Rings::forEach(Visit&& visit) {
    visit(item0, 0);
    visit(item1, 1);
    visit(item2, 2);
    visit(item3, 3);
    visit(item4, 4);
    visit(item5, 5);
    visit(item6, 6);
    visit(item7, 7);
    visit(item8, 8);
    visit(item9, 9);
    visit(item10, 10);
    visit(item11, 11);
    visit(item12, 12);
    visit(item13, 13);
    visit(item14, 14);
}

template <uint64_t I>
auto& DataAccessorBuffer::Rings::pair() {
    if constexpr (I == 0) {
        return item0;
    } else if constexpr (I == 1) {
        return item1;
    } else if constexpr (I == 2) {
        return item2;
    } else if constexpr (I == 3) {
        return item3;
    } else if constexpr (I == 4) {
        return item4;
    } else if constexpr (I == 5) {
        return item5;
    } else if constexpr (I == 6) {
        return item6;
    } else if constexpr (I == 7) {
        return item7;
    } else if constexpr (I == 8) {
        return item8;
    } else if constexpr (I == 9) {
        return item9;
    } else if constexpr (I == 10) {
        return item10;
    } else if constexpr (I == 11) {
        return item11;
    } else if constexpr (I == 12) {
        return item12;
    } else if constexpr (I == 13) {
        return item13;
    } else {
        // Depends on I, so it is checked only when this branch is instantiated; an item id above
        // 14 stops the build.
        static_assert(I == 14, "items 0 to 14");
        return item14;
    }
}

template <uint64_t I, ValueSet S>
auto& DataAccessorBuffer::Rings::ring() {
    if constexpr (S == ValueSet::Reported) {
        return pair<I>().reported;
    } else {
        return pair<I>().requested;
    }
}

template <uint64_t I, ValueSet S>
int32_t DataAccessorBuffer::storeInto(DataAccessorBuffer& self, size_t length,
                                      const uint8_t* bytes) {
    auto& ring = self.rings.ring<I, S>();
    constexpr size_t count = ItemSize[I];
    std::atomic_flag& flag = self.writing[I][setIndex(S)];
    // The common case: a whole value and no other writer. Anything else takes the general
    // path, kept apart so that this one needs no saved registers.
    if (bytes == nullptr || length < count || flag.test_and_set(std::memory_order_acquire)) {
        // This call does not own the flag yet in any of the three cases: a null or short value
        // ends the test before test_and_set, and a true result means another writer holds it.
        return storeWaiting(ring, flag, count, length, bytes);
    }
    using Ring [[maybe_unused]] = std::remove_reference_t<decltype(ring)>;
    // length is at least count here, so the copy stays inside the source. With a count of 4 and a
    // length of 6 the last two bytes are dropped and the status is StatusSizeDiffers.
    std::memcpy(ring.Ring::writeBuffer(), bytes, count);
    return commitAndReport(ring, flag, length == count ? StatusOk : StatusSizeDiffers);
}

template <uint64_t I, ValueSet S>
int32_t DataAccessorBuffer::readFrom(DataAccessorBuffer& self, size_t* size, const uint8_t** data) {
    auto& ring = self.rings.ring<I, S>();
    using Ring [[maybe_unused]] = std::remove_reference_t<decltype(ring)>;
    // The hold is taken even when size and data are both null, so a release is due after each
    // successful read.
    const unsigned char* entry = ring.Ring::acquireRead();
    if (size != nullptr) {
        *size = ItemSize[I];
    }
    if (data != nullptr) {
        *data = entry;
    }
    return StatusOk;
}

template <uint64_t I, ValueSet S>
void DataAccessorBuffer::releaseFrom(DataAccessorBuffer& self) {
    auto& ring = self.rings.ring<I, S>();
    using Ring [[maybe_unused]] = std::remove_reference_t<decltype(ring)>;
    ring.Ring::releaseRead();
}

template <uint64_t I, ValueSet S>
constexpr DataAccessorBuffer::RingOps DataAccessorBuffer::opsOf() {
    return {&storeInto<I, S>, &readFrom<I, S>, &releaseFrom<I, S>};
}

template <size_t... I>
constexpr auto DataAccessorBuffer::opsTable(std::index_sequence<I...>) {
    // One row per item id and one column per set; the column order has to match the values
    // setIndex gives, or reported and requested calls would swap rings.
    return std::array<std::array<RingOps, kSets>, kBufferedItemCount>{
        {{{opsOf<I, ValueSet::Reported>(), opsOf<I, ValueSet::Requested>()}}...}};
}

const std::array<std::array<DataAccessorBuffer::RingOps, DataAccessorBuffer::kSets>,
                 kBufferedItemCount>
    DataAccessorBuffer::ringOps = opsTable(std::make_index_sequence<kBufferedItemCount>{});

DataAccessorBuffer::DataAccessorBuffer() {
    // The table points into this object's own rings, so it is valid only for this object; the
    // deleted copy operations keep it from being carried to another.
    rings.forEach([this](auto& pair, uint32_t item) {
        buffers[item][setIndex(ValueSet::Reported)] = &pair.reported;
        buffers[item][setIndex(ValueSet::Requested)] = &pair.requested;
    });
}

// A null callback turns the reports off, as reportChange checks for it.
void DataAccessorBuffer::setCallbackInterface(ChangeableBufferCallbackInterface* callback) {
    // Item 14 (auto-off) raises no change report.
    rings.forEach([callback](auto& pair, uint32_t item) {
        if (item < 14) {
            pair.reported.setCallback(callback, item);
            pair.requested.setCallback(callback, item);
        }
    });
}

int32_t DataAccessorBuffer::read(uint64_t item, ValueSet set, size_t* size, const uint8_t** data) {
    if (item >= kBufferedItemCount) {
        if (size != nullptr) {
            *size = 0;
        }
        if (data != nullptr) {
            *data = nullptr;
        }
        // No entry is held after this result, so no release is due, and release ignores such an
        // id.
        return StatusUnsupported;
    }
    return ringOps[item][setIndex(set)].read(*this, size, data);
}

bool DataAccessorBuffer::isUnset(uint64_t item, ValueSet set) {
    if (item >= kBufferedItemCount) {
        // False here does not mean that a value exists: read answers StatusUnsupported for the
        // same id.
        return false;
    }
    return buffers[item][setIndex(set)]->isUnwritten();
}

int32_t DataAccessorBuffer::store(uint64_t item, ValueSet set, size_t length,
                                  const uint8_t* bytes) {
    if (item >= kBufferedItemCount) {
        return StatusUnsupported;
    }
    return ringOps[item][setIndex(set)].store(*this, length, bytes);
}

void DataAccessorBuffer::release(uint64_t item, ValueSet set) {
    if (item >= kBufferedItemCount) {
        return;
    }
    ringOps[item][setIndex(set)].release(*this);
}

int32_t DataAccessorBuffer::getValue(uint64_t item, size_t* size, const uint8_t** data) {
    return read(item, ValueSet::Reported, size, data);
}

int32_t DataAccessorBuffer::getRequest(uint64_t item, size_t* size, const uint8_t** data) {
    return read(item, ValueSet::Requested, size, data);
}

bool DataAccessorBuffer::isValueUnset(uint64_t item) { return isUnset(item, ValueSet::Reported); }

bool DataAccessorBuffer::isRequestUnset(uint64_t item) {
    return isUnset(item, ValueSet::Requested);
}

int32_t DataAccessorBuffer::setValue(uint64_t item, size_t length, const uint8_t* bytes) {
    return store(item, ValueSet::Reported, length, bytes);
}

int32_t DataAccessorBuffer::setRequest(uint64_t item, size_t length, const uint8_t* bytes) {
    return store(item, ValueSet::Requested, length, bytes);
}

void DataAccessorBuffer::releaseValue(uint64_t item) { release(item, ValueSet::Reported); }

void DataAccessorBuffer::releaseRequest(uint64_t item) { release(item, ValueSet::Requested); }

uint8_t DataAccessorBuffer::getFlag(uint64_t) { return 0; }

void DataAccessorBuffer::setFlag(uint64_t, uint8_t) {}

} // namespace iotSdk
