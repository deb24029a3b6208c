#include "sdk/model/DataAccessorBuffer.h"

#include <algorithm>

#include "sdk/base/SdkMessageHold.h"

namespace iotSdk {

namespace {

size_t setIndex(ValueSet set) { return static_cast<size_t>(set); }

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
    MultimediaBuffering<unsigned char>* ring = buffers[item][setIndex(set)];
    const size_t count = ring->elementCount();
    const unsigned char* entry = ring->acquireRead();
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
    const size_t copied = bytes != nullptr ? length : 0;
    // The commit reports a change to the host: that message waits until the writer lock is
    // let go.
    SdkMessageHold heldMessages;
    std::lock_guard<std::mutex> writer(writeLocks[item][setIndex(set)]);
    MultimediaBuffering<unsigned char>* ring = buffers[item][setIndex(set)];
    const size_t count = ring->elementCount();
    unsigned char* entry = ring->writeBuffer();
    const size_t kept = std::min(copied, count);
    std::copy(bytes, bytes + kept, entry);
    std::fill(entry + kept, entry + count, static_cast<unsigned char>(0));
    ring->commitWrite();
    return length == count && bytes != nullptr ? StatusOk : StatusSizeDiffers;
}

void DataAccessorBuffer::release(uint64_t item, ValueSet set) {
    if (item >= kBufferedItemCount) {
        return;
    }
    buffers[item][setIndex(set)]->releaseRead();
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
