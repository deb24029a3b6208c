#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <limits>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskConfigWrite.h"
#include "sdk/model/Slot.h"
#include "sdk/model/SlotLock.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "support/UnitsTestSupport.h"

namespace iotSdk {
namespace {

using unitsTest::allItems;
using unitsTest::handleOf;
using unitsTest::RecordingChannel;
using unitsTest::SdkInstance;
using Bytes = std::vector<uint8_t>;

// The C send and read on a unit that supports every item.
class UnitsHostCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdk.loadCodes();
        sdk.addProductWithItems(1, allItems());
        unit = sdk.createUnit(1);
        handle = static_cast<uint64_t>(handleOf(unit));
        sdk.channel()->taken();
    }

    int32_t send(uint64_t item, const Bytes& bytes) {
        return kvIotSdk_send(handle, item, bytes.size(), bytes.data());
    }

    int32_t read(uint64_t item, Bytes& out) {
        return kvIotSdk_read(handle, item, out.size(), out.data());
    }

    size_t queuedWrites() { return sdk.context->rxTxThread->commandQueue.size(); }

    Bytes requested(uint64_t item) {
        size_t size = 0;
        const uint8_t* data = nullptr;
        unit->accessor->getRequest(item, &size, &data);
        Bytes copy(data, data + size);
        unit->accessor->releaseRequest(item);
        return copy;
    }

    SdkInstance sdk;
    SdkFlashUnit* unit = nullptr;
    uint64_t handle = 0;
};

TEST_F(UnitsHostCallsTest, SendStoresCountsAndQueues) {
    EXPECT_EQ(send(UnitItem::FlashPower, {40, 20, 20}), StatusOk);
    Slot* slot = unit->slots[UnitItem::FlashPower];
    EXPECT_EQ(slot->writeCount.load(), 1u);
    EXPECT_EQ(unit->lockSlots[0]->writeCount.load(), 1u);
    EXPECT_EQ(requested(UnitItem::FlashPower), (Bytes{40, 20, 20}));

    ASSERT_EQ(queuedWrites(), 1u);
    auto* task = dynamic_cast<TaskConfigWrite*>(sdk.context->rxTxThread->commandQueue.front());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->unit(), unit);
    EXPECT_EQ(task->slot, slot);
    EXPECT_EQ(task->lockSlot, unit->lockSlots[0]);
    EXPECT_EQ(task->validate, 1);

    const std::vector<unitsTest::Message> messages = sdk.channel()->taken();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], (unitsTest::Message{12, 1, 3, 1, 0, handleOf(unit)}));
}

TEST_F(UnitsHostCallsTest, SendOfAnotherLengthIsZeroFilledOrCut) {
    EXPECT_EQ(send(UnitItem::FlashPower, {7, 8}), StatusSizeDiffers);
    EXPECT_EQ(requested(UnitItem::FlashPower), (Bytes{7, 8, 0}));
    EXPECT_EQ(send(UnitItem::FlashPower, {1, 2, 3, 4, 5}), StatusSizeDiffers);
    EXPECT_EQ(requested(UnitItem::FlashPower), (Bytes{1, 2, 3}));
    EXPECT_EQ(queuedWrites(), 2u) << "the write is queued whatever the status";
    EXPECT_EQ(unit->slots[UnitItem::FlashPower]->writeCount.load(), 2u);
}

// The host's bytes end right before an inaccessible page: reading one byte past them faults.
class GuardedBytes {
public:
    explicit GuardedBytes(const Bytes& bytes) {
        page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* mapped =
            mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(mapped, MAP_FAILED);
        base = static_cast<uint8_t*>(mapped);
        mprotect(base + page, page, PROT_NONE);
        start = base + page - bytes.size();
        std::copy(bytes.begin(), bytes.end(), start);
    }
    ~GuardedBytes() { munmap(base, 2 * page); }
    const uint8_t* data() const { return start; }

private:
    size_t page = 0;
    uint8_t* base = nullptr;
    uint8_t* start = nullptr;
};

TEST_F(UnitsHostCallsTest, SendReadsNoMoreThanTheItemFromALongerLength) {
    const GuardedBytes bytes({9, 8, 7});
    const uint64_t lengths[] = {4, 64, uint64_t{1} << 32, std::numeric_limits<uint64_t>::max()};
    for (uint64_t length : lengths) {
        EXPECT_EQ(kvIotSdk_send(handle, UnitItem::FlashPower, length, bytes.data()),
                  StatusSizeDiffers)
            << length;
        EXPECT_EQ(requested(UnitItem::FlashPower), (Bytes{9, 8, 7})) << length;
    }
    EXPECT_EQ(kvIotSdk_send(handle, UnitItem::FlashPower, 3, bytes.data()), StatusOk);
    const GuardedBytes one({5});
    EXPECT_EQ(kvIotSdk_send(handle, UnitItem::FlashPower, 1, one.data()), StatusSizeDiffers);
    EXPECT_EQ(requested(UnitItem::FlashPower), (Bytes{5, 0, 0}));
}

TEST_F(UnitsHostCallsTest, NullBytesWithALengthAreRefusedAndNothingIsStoredOrQueued) {
    // Each length is the item's size and the unit reported the item, so only the missing
    // bytes make the status 2.
    struct Case {
        uint64_t item;
        uint64_t length;
    };
    const Case cases[] = {{UnitItem::Group, 1}, {UnitItem::FlashPower, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const Bytes reported(c.length, 0x21);
        unit->setValue(c.item, reported.size(), reported.data());
        EXPECT_EQ(kvIotSdk_send(handle, c.item, c.length, nullptr), StatusSizeDiffers);
        EXPECT_EQ(kvIotSdk_read(handle, c.item, c.length, nullptr), StatusSizeDiffers);
        EXPECT_TRUE(unit->accessor->isRequestUnset(c.item));
        EXPECT_EQ(unit->slots[c.item]->writeCount.load(), 0u);
    }
    EXPECT_EQ(queuedWrites(), 0u);
}

TEST_F(UnitsHostCallsTest, ItemsWithoutAWritableSlotAreRefused) {
    const uint64_t refused[] = {
        UnitItem::FlashCount, 15, 18, 21, 22, 1000, std::numeric_limits<uint64_t>::max()};
    for (uint64_t item : refused) {
        EXPECT_EQ(send(item, {1, 2, 3, 4}), StatusUnsupported) << "item " << item;
    }
    EXPECT_EQ(queuedWrites(), 0u);
    EXPECT_TRUE(unit->accessor->isRequestUnset(UnitItem::FlashCount));
    for (Slot* slot : unit->slots) {
        if (slot != nullptr) {
            EXPECT_EQ(slot->writeCount.load(), 0u) << "item " << slot->itemId;
        }
    }
    for (SlotLock* lockSlot : unit->lockSlots) {
        EXPECT_EQ(lockSlot->writeCount.load(), 0u);
    }
    EXPECT_TRUE(sdk.channel()->taken().empty());
}

TEST_F(UnitsHostCallsTest, ItemsTheUnitDoesNotSupportAreNotSent) {
    sdk.module->addProduct(2, ProductKind::Descriptor, 1, Bytes{0}.data(), 0);
    SdkFlashUnit* bare = sdk.createUnit(2);
    const auto bareHandle = static_cast<uint64_t>(handleOf(bare));
    const uint8_t value[3] = {40, 20, 20};
    EXPECT_EQ(kvIotSdk_send(bareHandle, UnitItem::FlashPower, 3, value), StatusItemNotSupported);
    EXPECT_TRUE(bare->accessor->isRequestUnset(UnitItem::FlashPower));
    EXPECT_EQ(bare->slots[UnitItem::FlashPower]->writeCount.load(), 0u);
    EXPECT_EQ(queuedWrites(), 0u);
}

TEST_F(UnitsHostCallsTest, ReadOfTheFlashCountAndOfItemsOutsideTheStore) {
    const Bytes count = {0, 0, 1, 44};
    unit->setValue(UnitItem::FlashCount, count.size(), count.data());
    Bytes out(4, 0xFF);
    EXPECT_EQ(read(UnitItem::FlashCount, out), StatusOk);
    EXPECT_EQ(out, count);

    for (uint64_t item : {uint64_t{15}, uint64_t{18}, uint64_t{1} << 40}) {
        Bytes untouched(4, 0xAB);
        EXPECT_EQ(read(item, untouched), StatusUnsupported) << "item " << item;
        EXPECT_EQ(untouched, Bytes(4, 0xAB));
    }
}

TEST_F(UnitsHostCallsTest, ReadNeverReportedGivesEightAndZeros) {
    Bytes out(2, 0xFF);
    EXPECT_EQ(read(UnitItem::Standby, out), StatusNoValueReported);
    EXPECT_EQ(out, (Bytes{0, 0}));
    Bytes shorter(1, 0xFF);
    EXPECT_EQ(read(UnitItem::FlashPower, shorter), StatusNoValueReported);
    EXPECT_EQ(shorter, (Bytes{0}));
}

TEST_F(UnitsHostCallsTest, ReadGivesTheRequestedValueWhileAWriteIsOutstanding) {
    const Bytes reported = {30, 15, 15};
    unit->setValue(UnitItem::FlashPower, reported.size(), reported.data());
    Bytes out(3);
    EXPECT_EQ(read(UnitItem::FlashPower, out), StatusOk);
    EXPECT_EQ(out, reported);

    ASSERT_EQ(send(UnitItem::FlashPower, {45, 22, 23}), StatusOk);
    EXPECT_EQ(read(UnitItem::FlashPower, out), StatusOk);
    EXPECT_EQ(out, (Bytes{45, 22, 23}));
    Bytes longer(5, 0xEE);
    EXPECT_EQ(read(UnitItem::FlashPower, longer), StatusSizeDiffers);
    EXPECT_EQ(longer, (Bytes{45, 22, 23, 0xEE, 0xEE}));

    // Settled (confirmed or abandoned): the reported value again.
    Slot* slot = unit->slots[UnitItem::FlashPower];
    slot->requestedCount = slot->writeCount.load();
    slot->confirmedCount = slot->requestedCount;
    EXPECT_EQ(read(UnitItem::FlashPower, out), StatusOk);
    EXPECT_EQ(out, reported);
}

TEST_F(UnitsHostCallsTest, CountersWrapWithoutLosingTheOutstandingWrite) {
    Slot* slot = unit->slots[UnitItem::Group];
    slot->writeCount = std::numeric_limits<uint32_t>::max();
    slot->confirmedCount = std::numeric_limits<uint32_t>::max();
    const Bytes reported = {2};
    unit->setValue(UnitItem::Group, 1, reported.data());
    ASSERT_EQ(send(UnitItem::Group, {3}), StatusOk);
    EXPECT_EQ(slot->writeCount.load(), 0u);
    Bytes out(1);
    EXPECT_EQ(read(UnitItem::Group, out), StatusOk);
    EXPECT_EQ(out, (Bytes{3}));
}

// When the new value's change report runs (inside the store), the write is not counted yet:
// the worker can never see the new count while the old value is still stored.
class CountWatcher : public RecordingChannel {
public:
    using RecordingChannel::RecordingChannel;

    void post(int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d) override {
        if (watched != nullptr && type == 12 && subtype == 1) {
            countsSeen.push_back(watched->writeCount.load());
        }
        RecordingChannel::post(type, subtype, a, b, c, d);
    }

    Slot* watched = nullptr;
    std::vector<uint32_t> countsSeen;
};

TEST(UnitsHostCallsOrderTest, RequestedValueIsStoredBeforeTheWriteIsCounted) {
    SdkInstance sdk(+[](SdkContext* c) -> SdkUIThread* { return new CountWatcher(c); });
    sdk.loadCodes();
    sdk.addProductWithItems(1, allItems());
    SdkFlashUnit* unit = sdk.createUnit(1);
    auto* watcher = static_cast<CountWatcher*>(sdk.context->uiThread);
    watcher->watched = unit->slots[UnitItem::ModLampPercentage];
    const auto handle = static_cast<uint64_t>(handleOf(unit));
    for (uint8_t percent : {uint8_t{10}, uint8_t{20}, uint8_t{30}}) {
        ASSERT_EQ(kvIotSdk_send(handle, UnitItem::ModLampPercentage, 1, &percent), StatusOk);
    }
    EXPECT_EQ(watcher->countsSeen, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(watcher->watched->writeCount.load(), 3u);
}

TEST(UnitsHostCallsNullTest, NullAndUnknownUnitHandles) {
    SdkInstance sdk(false);
    uint8_t byte = 1;
    EXPECT_EQ(kvIotSdk_send(0, 5, 1, &byte), StatusNullHandle);
    EXPECT_EQ(kvIotSdk_read(0, 5, 1, &byte), StatusNullHandle);
    // The SDK handle is not a unit.
    EXPECT_EQ(kvIotSdk_send(sdk.handle(), 5, 1, &byte), StatusNullHandle);
    EXPECT_EQ(kvIotSdk_read(sdk.handle(), 5, 1, &byte), StatusNullHandle);
    EXPECT_EQ(kvIotSdk_get(0, 40), 0);
}

} // namespace
} // namespace iotSdk
