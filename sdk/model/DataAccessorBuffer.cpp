#include "sdk/model/DataAccessorBuffer.h"

#include <algorithm>
#include <thread>
#include <type_traits>

namespace iotSdk {

namespace {

size_t setIndex(ValueSet set) { return static_cast<size_t>(set); }

// The writers' flag of one ring, held for a copy and a commit only: a writer that finds it
// taken waits for that short stretch.
class WriterFlag {
public:
    explicit WriterFlag(std::atomic_flag& flag) : flag(flag) {
        while (flag.test_and_set(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
    }
    ~WriterFlag() { flag.clear(std::memory_order_release); }
    WriterFlag(const WriterFlag&) = delete;
    WriterFlag& operator=(const WriterFlag&) = delete;

private:
    std::atomic_flag& flag;
};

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

template <typename Act>
auto DataAccessorBuffer::Rings::withRing(uint64_t item, ValueSet set, Act&& act) {
    const bool reported = set == ValueSet::Reported;
#define KV_RING_CASE(n)                                                                            \
    case n:                                                                                        \
        return reported ? act(item##n.reported) : act(item##n.requested)
    switch (item) {
        KV_RING_CASE(0);
        KV_RING_CASE(1);
        KV_RING_CASE(2);
        KV_RING_CASE(3);
        KV_RING_CASE(4);
        KV_RING_CASE(5);
        KV_RING_CASE(6);
        KV_RING_CASE(7);
        KV_RING_CASE(8);
        KV_RING_CASE(9);
        KV_RING_CASE(10);
        KV_RING_CASE(11);
        KV_RING_CASE(12);
        KV_RING_CASE(13);
    default:
        return reported ? act(item14.reported) : act(item14.requested);
    }
#undef KV_RING_CASE
}

DataAccessorBuffer::DataAccessorBuffer() {
    rings.forEach([this](auto& pair, uint32_t item) {
        buffers[item][setIndex(ValueSet::Reported)] = &pair.reported;
        buffers[item][setIndex(ValueSet::Requested)] = &pair.requested;
    });
}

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
        return StatusUnsupported;
    }
    size_t count = 0;
    const unsigned char* entry = rings.withRing(item, set, [&count](auto& ring) {
        using Ring [[maybe_unused]] = std::remove_reference_t<decltype(ring)>;
        count = ring.Ring::elementCount();
        return ring.Ring::acquireRead();
    });
    if (size != nullptr) {
        *size = count;
    }
    if (data != nullptr) {
        *data = entry;
    }
    return StatusOk;
}

bool DataAccessorBuffer::isUnset(uint64_t item, ValueSet set) {
    if (item >= kBufferedItemCount) {
        return false;
    }
    return buffers[item][setIndex(set)]->isUnwritten();
}

int32_t DataAccessorBuffer::store(uint64_t item, ValueSet set, size_t length,
                                  const uint8_t* bytes) {
    if (item >= kBufferedItemCount) {
        return StatusUnsupported;
    }
    std::atomic_flag& flag = writing[item][setIndex(set)];
    return rings.withRing(item, set, [&](auto& ring) {
        using Ring [[maybe_unused]] = std::remove_reference_t<decltype(ring)>;
        const size_t count = ring.Ring::elementCount();
        const size_t kept = bytes != nullptr ? std::min(length, count) : 0;
        bool changed = false;
        {
            const WriterFlag writer(flag);
            unsigned char* entry = ring.Ring::writeBuffer();
            for (size_t i = 0; i < count; ++i) {
                entry[i] = i < kept ? bytes[i] : 0;
            }
            changed = ring.commitQuietly();
        }
        // Reported once the value is published and the flag let go: the report may reach the
        // host, whose code may store again.
        if (changed) {
            ring.reportChange();
        }
        return length == count && bytes != nullptr ? StatusOk : StatusSizeDiffers;
    });
}

void DataAccessorBuffer::release(uint64_t item, ValueSet set) {
    if (item >= kBufferedItemCount) {
        return;
    }
    rings.withRing(item, set, [](auto& ring) {
        using Ring [[maybe_unused]] = std::remove_reference_t<decltype(ring)>;
        ring.Ring::releaseRead();
    });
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
