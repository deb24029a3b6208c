#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "sdk/base/ItemSize.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/model/ChangeableBufferCallbackInterface.h"
#include "sdk/model/DataAccessor.h"
#include "sdk/model/DataAccessorBuffer.h"
#include "sdk/model/DataAccessorProperty.h"

namespace iotSdk {
namespace {

using Bytes = std::vector<uint8_t>;

struct Report {
    uint32_t item;
    uint32_t flag;
    std::thread::id thread;
    bool operator==(const Report&) const = default;
};

class Recorder : public ChangeableBufferCallbackInterface {
public:
    void onBufferChanged(uint32_t itemId, uint32_t flag) override {
        reports.push_back({itemId, flag, std::this_thread::get_id()});
    }
    std::vector<Report> reports;
};

// A reader's whole turn on one value set: get, copy out, release.
Bytes readValue(DataAccessor& store, uint64_t item) {
    size_t size = 0;
    const uint8_t* data = nullptr;
    EXPECT_EQ(store.getValue(item, &size, &data), StatusOk);
    Bytes copy(data, data + size);
    store.releaseValue(item);
    return copy;
}

Bytes readRequest(DataAccessor& store, uint64_t item) {
    size_t size = 0;
    const uint8_t* data = nullptr;
    EXPECT_EQ(store.getRequest(item, &size, &data), StatusOk);
    Bytes copy(data, data + size);
    store.releaseRequest(item);
    return copy;
}

TEST(ItemSizeTest, TableOfFifteenItems) {
    const uint64_t expected[] = {1, 1, 11, 3, 16, 1, 6, 2, 1, 2, 2, 2, 3, 4, 3};
    ASSERT_EQ(kBufferedItemCount, 15u);
    for (uint64_t item = 0; item < kBufferedItemCount; ++item) {
        EXPECT_EQ(ItemSize[item], expected[item]) << "item " << item;
        EXPECT_EQ(itemSizeOf(item), expected[item]) << "item " << item;
    }
    EXPECT_EQ(itemSizeOf(15), 0u);
    EXPECT_EQ(itemSizeOf(std::numeric_limits<uint64_t>::max()), 0u);
}

// ---- Both stores ----

enum class StoreKind { Buffer, Property };

std::unique_ptr<DataAccessor> makeStore(StoreKind kind) {
    if (kind == StoreKind::Buffer) {
        return std::make_unique<DataAccessorBuffer>();
    }
    return std::make_unique<DataAccessorProperty>();
}

class AnyStoreTest : public ::testing::TestWithParam<StoreKind> {};

INSTANTIATE_TEST_SUITE_P(Stores, AnyStoreTest,
                         ::testing::Values(StoreKind::Buffer, StoreKind::Property),
                         [](const auto& info) {
                             return info.param == StoreKind::Buffer ? "Buffer" : "Property";
                         });

TEST_P(AnyStoreTest, EveryItemReadsItsLengthOfZerosWhenFresh) {
    auto store = makeStore(GetParam());
    for (uint64_t item = 0; item < kBufferedItemCount; ++item) {
        SCOPED_TRACE(item);
        const Bytes zeros(ItemSize[item], 0);
        EXPECT_EQ(readValue(*store, item), zeros);
        EXPECT_EQ(readRequest(*store, item), zeros);
    }
}

TEST_P(AnyStoreTest, StoredValueOfEveryItemReadsBack) {
    auto store = makeStore(GetParam());
    for (uint64_t item = 0; item < kBufferedItemCount; ++item) {
        SCOPED_TRACE(item);
        Bytes value(ItemSize[item]);
        for (size_t k = 0; k < value.size(); ++k) {
            value[k] = static_cast<uint8_t>(item * 16 + k + 1);
        }
        Bytes request = value;
        request[0] ^= 0x80;
        EXPECT_EQ(store->setValue(item, value.size(), value.data()), StatusOk);
        EXPECT_EQ(readValue(*store, item), value);
        EXPECT_EQ(store->setRequest(item, request.size(), request.data()), StatusOk);
        EXPECT_EQ(readRequest(*store, item), request);
    }
}

TEST_P(AnyStoreTest, FlagsReadZero) {
    auto store = makeStore(GetParam());
    for (uint64_t index :
         {uint64_t{0}, uint64_t{12}, uint64_t{44}, std::numeric_limits<uint64_t>::max()}) {
        store->setFlag(index, 0x7F);
        EXPECT_EQ(store->getFlag(index), 0u);
    }
}

// Ids beyond the table are refused by every operation and change nothing.
TEST_P(AnyStoreTest, ItemIdsBeyondTheTableAreUnsupported) {
    auto store = makeStore(GetParam());
    const uint8_t bytes[32] = {0xEE, 0xEE, 0xEE};
    for (uint64_t item : {uint64_t{15}, uint64_t{16}, uint64_t{18}, uint64_t{21}, uint64_t{1} << 32,
                          std::numeric_limits<uint64_t>::max()}) {
        SCOPED_TRACE(item);
        size_t size = 99;
        const uint8_t* data = bytes;
        EXPECT_EQ(store->getValue(item, &size, &data), StatusUnsupported);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(data, nullptr);
        size = 99;
        data = bytes;
        EXPECT_EQ(store->getRequest(item, &size, &data), StatusUnsupported);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(data, nullptr);
        EXPECT_FALSE(store->isValueUnset(item));
        EXPECT_FALSE(store->isRequestUnset(item));
        EXPECT_EQ(store->setValue(item, 3, bytes), StatusUnsupported);
        EXPECT_EQ(store->setRequest(item, 3, bytes), StatusUnsupported);
        store->releaseValue(item);
        store->releaseRequest(item);
    }
    for (uint64_t item = 0; item < kBufferedItemCount; ++item) {
        EXPECT_EQ(readValue(*store, item), Bytes(ItemSize[item], 0));
        EXPECT_EQ(readRequest(*store, item), Bytes(ItemSize[item], 0));
    }
    if (GetParam() == StoreKind::Buffer) {
        for (uint64_t item = 0; item < kBufferedItemCount; ++item) {
            EXPECT_TRUE(store->isValueUnset(item));
            EXPECT_TRUE(store->isRequestUnset(item));
        }
    }
}

// ---- DataAccessorBuffer ----

class BufferStoreTest : public ::testing::Test {
protected:
    BufferStoreTest() { store.setCallbackInterface(&recorder); }

    std::vector<Report> reportsOf(uint32_t item, uint32_t flag) const {
        return {{item, flag, std::this_thread::get_id()}};
    }

    DataAccessorBuffer store;
    Recorder recorder;
};

TEST_F(BufferStoreTest, LengthMismatchPadsOrCutsAndReturnsTwo) {
    const uint8_t five[] = {0x11, 0x22, 0x33, 0x44, 0x55};
    struct Case {
        const char* name;
        const uint8_t* bytes;
        size_t length;
        int32_t status;
        Bytes stored;
    };
    const Case cases[] = {
        {"exact", five, 3, StatusOk, {0x11, 0x22, 0x33}},
        {"short", five, 2, StatusSizeDiffers, {0x11, 0x22, 0x00}},
        {"long", five, 5, StatusSizeDiffers, {0x11, 0x22, 0x33}},
        {"empty", five, 0, StatusSizeDiffers, {0x00, 0x00, 0x00}},
        {"no bytes", nullptr, 3, StatusSizeDiffers, {0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataAccessorBuffer fresh;
        // Earlier contents 33 44 55 in every entry of both rings, so that the store lands in an
        // entry a full value filled before.
        for (size_t k = 0; k < DataAccessorBuffer::kRingEntries; ++k) {
            ASSERT_EQ(fresh.setValue(3, 3, five + 2), StatusOk);
            ASSERT_EQ(fresh.setRequest(3, 3, five + 2), StatusOk);
        }
        EXPECT_EQ(fresh.setRequest(3, c.length, c.bytes), c.status);
        EXPECT_EQ(readRequest(fresh, 3), c.stored);
        EXPECT_FALSE(fresh.isRequestUnset(3));
        EXPECT_EQ(fresh.setValue(3, c.length, c.bytes), c.status);
        EXPECT_EQ(readValue(fresh, 3), c.stored);
    }
}

TEST_F(BufferStoreTest, EachSetIsUnsetUntilItsFirstStore) {
    EXPECT_TRUE(store.isValueUnset(3));
    EXPECT_TRUE(store.isRequestUnset(3));
    const uint8_t power[] = {1, 2, 3};
    EXPECT_EQ(store.setRequest(3, 3, power), StatusOk);
    EXPECT_FALSE(store.isRequestUnset(3));
    EXPECT_TRUE(store.isValueUnset(3));

    recorder.reports.clear();
    const uint8_t zero[] = {0};
    EXPECT_EQ(store.setValue(5, 1, zero), StatusOk);
    EXPECT_FALSE(store.isValueUnset(5));
    EXPECT_TRUE(recorder.reports.empty()); // zeros equal the fresh readers' entry
}

TEST_F(BufferStoreTest, ChangeReportsOnTheStoringThread) {
    const uint8_t power[] = {0x0A, 0x0B, 0x0C};
    EXPECT_EQ(store.setValue(3, 3, power), StatusOk);
    EXPECT_EQ(recorder.reports, reportsOf(3, 0));
    EXPECT_EQ(store.setValue(3, 3, power), StatusOk); // no read between: reported again
    EXPECT_EQ(recorder.reports.size(), 2u);
    EXPECT_EQ(readValue(store, 3), Bytes(power, power + 3));
    recorder.reports.clear();
    EXPECT_EQ(store.setValue(3, 3, power), StatusOk);
    EXPECT_TRUE(recorder.reports.empty());

    const uint8_t group[] = {4};
    EXPECT_EQ(store.setRequest(5, 1, group), StatusOk);
    EXPECT_EQ(recorder.reports, reportsOf(5, 1));
}

TEST_F(BufferStoreTest, ReportsFromAnotherThreadComeFromThatThread) {
    std::thread::id worker;
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        const uint8_t count[] = {0, 0, 1, 0};
        EXPECT_EQ(store.setValue(13, 4, count), StatusOk);
    });
    thread.join();
    EXPECT_EQ(recorder.reports, (std::vector<Report>{{13, 0, worker}}));
}

TEST_F(BufferStoreTest, EveryItemButFourteenReportsInBothSets) {
    for (uint64_t item = 0; item < kBufferedItemCount; ++item) {
        SCOPED_TRACE(item);
        recorder.reports.clear();
        const Bytes value(ItemSize[item], 0x42);
        EXPECT_EQ(store.setValue(item, value.size(), value.data()), StatusOk);
        EXPECT_EQ(store.setRequest(item, value.size(), value.data()), StatusOk);
        EXPECT_EQ(readValue(store, item), value);
        EXPECT_EQ(readRequest(store, item), value);
        if (item == 14) {
            EXPECT_TRUE(recorder.reports.empty());
        } else {
            const auto id = static_cast<uint32_t>(item);
            const auto self = std::this_thread::get_id();
            EXPECT_EQ(recorder.reports, (std::vector<Report>{{id, 0, self}, {id, 1, self}}));
        }
    }
}

TEST_F(BufferStoreTest, ValueStaysIntactForAnEarlierReaderWhileLaterOnesComeAndGo) {
    const Bytes first(16, 'a');
    ASSERT_EQ(store.setRequest(4, first.size(), first.data()), StatusOk);
    size_t size = 0;
    const uint8_t* held = nullptr;
    ASSERT_EQ(store.getRequest(4, &size, &held), StatusOk);
    for (char c = 'b'; c <= 'z'; ++c) {
        const Bytes name(16, static_cast<uint8_t>(c));
        ASSERT_EQ(store.setRequest(4, name.size(), name.data()), StatusOk);
        EXPECT_EQ(readRequest(store, 4), name);
    }
    EXPECT_EQ(Bytes(held, held + size), first);
    store.releaseRequest(4);
}

// ---- DataAccessorProperty ----

TEST(PropertyStoreTest, BothSetsShareOneBufferAndAShortStoreKeepsTheRest) {
    DataAccessorProperty store;
    EXPECT_FALSE(store.isValueUnset(3));
    EXPECT_FALSE(store.isRequestUnset(3));

    const uint8_t power[] = {1, 2, 3, 4};
    EXPECT_EQ(store.setValue(3, 3, power), StatusOk);
    EXPECT_EQ(readRequest(store, 3), (Bytes{1, 2, 3}));

    const uint8_t nine[] = {9};
    EXPECT_EQ(store.setRequest(3, 1, nine), StatusSizeDiffersProperty);
    EXPECT_EQ(readValue(store, 3), (Bytes{9, 2, 3}));
    EXPECT_EQ(store.setValue(3, 4, power), StatusSizeDiffersProperty);
    EXPECT_EQ(readValue(store, 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(store.setValue(3, 0, power), StatusSizeDiffersProperty);
    EXPECT_EQ(store.setValue(3, 3, nullptr), StatusSizeDiffersProperty);
    EXPECT_EQ(readValue(store, 3), (Bytes{1, 2, 3}));
}

TEST(PropertyStoreTest, PointerShowsALaterStoreOfTheSameThread) {
    DataAccessorProperty store;
    size_t size = 0;
    const uint8_t* value = nullptr;
    ASSERT_EQ(store.getValue(7, &size, &value), StatusOk);
    const uint8_t* request = nullptr;
    ASSERT_EQ(store.getRequest(7, &size, &request), StatusOk); // nested get on one thread
    EXPECT_EQ(value, request);
    const uint8_t lamp[] = {0x12, 0x34};
    EXPECT_EQ(store.setRequest(7, 2, lamp), StatusOk);
    EXPECT_EQ(Bytes(value, value + size), (Bytes{0x12, 0x34}));
    store.releaseRequest(7);
    store.releaseValue(7);
    store.releaseValue(7); // unpaired: ignored

    std::thread other([&] { EXPECT_EQ(readValue(store, 7), (Bytes{0x12, 0x34})); });
    other.join();
}

} // namespace
} // namespace iotSdk
