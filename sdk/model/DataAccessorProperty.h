#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "common/ArrayBuffer.h"
#include "common/ArrayBuffering.h"
#include "sdk/base/ItemSize.h"
#include "sdk/model/DataAccessor.h"

namespace iotSdk {

// A plain value store: one buffer per item, shared by both value sets, so the reported and the
// requested value of an item are the same bytes. No unset state and no change reports.
//
// A get hands out a pointer into the live buffer, so a get holds the store's lock until its
// release and a store takes it too; a thread may take it again while it holds it (nested gets,
// or a store between its own get and release).
class DataAccessorProperty : public DataAccessor {
public:
    DataAccessorProperty();
    ~DataAccessorProperty() override = default;
    DataAccessorProperty(const DataAccessorProperty&) = delete;
    DataAccessorProperty& operator=(const DataAccessorProperty&) = delete;

    int32_t getValue(uint64_t item, size_t* size, const uint8_t** data) override;
    int32_t getRequest(uint64_t item, size_t* size, const uint8_t** data) override;
    bool isValueUnset(uint64_t item) override;
    bool isRequestUnset(uint64_t item) override;
    int32_t setValue(uint64_t item, size_t length, const uint8_t* bytes) override;
    int32_t setRequest(uint64_t item, size_t length, const uint8_t* bytes) override;
    void releaseValue(uint64_t item) override;
    void releaseRequest(uint64_t item) override;
    uint8_t getFlag(uint64_t index) override;
    void setFlag(uint64_t index, uint8_t value) override;

private:
    static constexpr size_t kSets = 2;

    struct Values {
        ArrayBuffer<unsigned char, ItemSize[0]> item0;
        ArrayBuffer<unsigned char, ItemSize[1]> item1;
        ArrayBuffer<unsigned char, ItemSize[2]> item2;
        ArrayBuffer<unsigned char, ItemSize[3]> item3;
        ArrayBuffer<unsigned char, ItemSize[4]> item4;
        ArrayBuffer<unsigned char, ItemSize[5]> item5;
        ArrayBuffer<unsigned char, ItemSize[6]> item6;
        ArrayBuffer<unsigned char, ItemSize[7]> item7;
        ArrayBuffer<unsigned char, ItemSize[8]> item8;
        ArrayBuffer<unsigned char, ItemSize[9]> item9;
        ArrayBuffer<unsigned char, ItemSize[10]> item10;
        ArrayBuffer<unsigned char, ItemSize[11]> item11;
        ArrayBuffer<unsigned char, ItemSize[12]> item12;
        ArrayBuffer<unsigned char, ItemSize[13]> item13;
        ArrayBuffer<unsigned char, ItemSize[14]> item14;
    };

    int32_t read(uint64_t item, size_t set, size_t* size, const uint8_t** data);
    int32_t store(uint64_t item, size_t set, size_t length, const uint8_t* bytes);
    void release(uint64_t item);

    // The store's lock, which the holding thread may take again.
    void enter();
    // Undoes one enter of the calling thread; nothing when it holds the lock not.
    void leave();

    ArrayBuffering<unsigned char>* buffers[kBufferedItemCount][kSets];
    Values values;
    std::mutex guard;
    std::atomic<std::thread::id> owner{};
    size_t depth = 0; // touched only by the thread holding guard
};

} // namespace iotSdk
