#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "sdk/base/ItemSize.h"
#include "sdk/model/ChangeableBuffer.h"
#include "sdk/model/ChangeableBufferCallbackInterface.h"
#include "sdk/model/DataAccessor.h"
#include "sdk/model/MultimediaBuffering.h"
#include "sdk/model/ValueSet.h"

namespace iotSdk {

// The value store every unit gets: one lock-free ring per item and value set. Reads take no
// lock; stores of one item and set are serialised by a flag that only writers take (held for
// the copy and the commit, never while anything else runs), because the host's send and the
// worker can store the same requested value at once. Change reports of items 0 to 13 go to
// the callback set by setCallbackInterface, after the store has published the value and let
// go of the flag, so the callback may read or store any item; item 14 reports nothing.
class DataAccessorBuffer : public DataAccessor {
public:
    // The entries of each ring, which its writer reuses in turn.
    static constexpr size_t kRingEntries = 15;

    DataAccessorBuffer();
    ~DataAccessorBuffer() override = default;
    DataAccessorBuffer(const DataAccessorBuffer&) = delete;
    DataAccessorBuffer& operator=(const DataAccessorBuffer&) = delete;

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

    // Wires the change reports of items 0 to 13, both sets, to callback (not owned).
    void setCallbackInterface(ChangeableBufferCallbackInterface* callback);

private:
    static constexpr size_t kSets = 2;

    // The two rings of one item: the reported set reports flag 0, the requested set flag 1.
    template <uint64_t N>
    struct RingPair {
        ChangeableBuffer<unsigned char, kRingEntries, N, 0> reported;
        ChangeableBuffer<unsigned char, kRingEntries, N, 1> requested;
    };

    struct Rings {
        RingPair<ItemSize[0]> item0;
        RingPair<ItemSize[1]> item1;
        RingPair<ItemSize[2]> item2;
        RingPair<ItemSize[3]> item3;
        RingPair<ItemSize[4]> item4;
        RingPair<ItemSize[5]> item5;
        RingPair<ItemSize[6]> item6;
        RingPair<ItemSize[7]> item7;
        RingPair<ItemSize[8]> item8;
        RingPair<ItemSize[9]> item9;
        RingPair<ItemSize[10]> item10;
        RingPair<ItemSize[11]> item11;
        RingPair<ItemSize[12]> item12;
        RingPair<ItemSize[13]> item13;
        RingPair<ItemSize[14]> item14;

        // Calls visit(pair, itemId) for every item in id order.
        template <typename Visit>
        void forEach(Visit&& visit);
        // The two rings of item I.
        template <uint64_t I>
        auto& pair();
        // The ring of item I and set S, typed as itself.
        template <uint64_t I, ValueSet S>
        auto& ring();
    };

    // The hot operations of one ring, as small functions of their own, so that a store, a
    // read or a release reaches its ring through one indirect call instead of a switch over
    // every ring inlined into one large function.
    struct RingOps {
        int32_t (*store)(DataAccessorBuffer& self, size_t length, const uint8_t* bytes);
        int32_t (*read)(DataAccessorBuffer& self, size_t* size, const uint8_t** data);
        void (*release)(DataAccessorBuffer& self);
    };
    template <uint64_t I, ValueSet S>
    static int32_t storeInto(DataAccessorBuffer& self, size_t length, const uint8_t* bytes);
    template <uint64_t I, ValueSet S>
    static int32_t readFrom(DataAccessorBuffer& self, size_t* size, const uint8_t** data);
    template <uint64_t I, ValueSet S>
    static void releaseFrom(DataAccessorBuffer& self);
    template <uint64_t I, ValueSet S>
    static constexpr RingOps opsOf();
    template <size_t... I>
    static constexpr auto opsTable(std::index_sequence<I...>);
    static const std::array<std::array<RingOps, kSets>, kBufferedItemCount> ringOps;

    int32_t read(uint64_t item, ValueSet set, size_t* size, const uint8_t** data);
    bool isUnset(uint64_t item, ValueSet set);
    int32_t store(uint64_t item, ValueSet set, size_t length, const uint8_t* bytes);
    void release(uint64_t item, ValueSet set);

    MultimediaBuffering<unsigned char>* buffers[kBufferedItemCount][kSets];
    Rings rings;
    // The writers' flag of each item and set.
    std::atomic_flag writing[kBufferedItemCount][kSets];
};

} // namespace iotSdk
