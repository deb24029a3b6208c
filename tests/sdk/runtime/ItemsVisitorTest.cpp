#include <gtest/gtest.h>

#include <algorithm>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/ItemSize.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/base/TaskConfigValidate.h"
#include "sdk/base/TaskConfigWrite.h"
#include "sdk/model/SlotLock.h"
#include "sdk/runtime/SdkRxTxConfigHandlerRead.h"
#include "sdk/runtime/SdkRxTxConfigHandlerReceive.h"
#include "sdk/runtime/SdkRxTxConfigHandlerSend.h"
#include "sdk/runtime/SdkRxTxConfigHandlerValidate.h"
#include "sdk/runtime/SdkRxTxConfigHandlerWrite.h"
#include "support/ItemsFixture.h"

namespace iotSdk::itemsTest {
namespace {

struct ItemsVisitorTest : ItemsFixture {
    // A host write as the send export counts it, without queueing: the test runs the task.
    TaskConfigWrite hostWrite(uint64_t item, const Bytes& value, uint8_t validate = 1) {
        Slot* slot = unit->slots[item];
        request(item, value);
        slot->writeCount += 1;
        slot->lock->writeCount += 1;
        return TaskConfigWrite(unit, slot->lock, slot, validate);
    }
    void runWrite(TaskConfigWrite& task) { task.slot->accept(context->configWrite, &task); }
    void runRead(uint64_t item) {
        TaskConfigUpdate task(unit, nullptr, unit->slots[item]);
        task.slot->accept(context->configRead, &task);
    }
    bool validationQueued() { return worker->validationQueue.contains(unit->validateTask); }
};

TEST_F(ItemsVisitorTest, RegisteredWriteJoinsTheRoundAndIsSent) {
    Slot* slot = unit->slots[UnitItem::FlashPower];
    TaskConfigWrite task = hostWrite(UnitItem::FlashPower, {60, 0, 0});
    runWrite(task);

    EXPECT_EQ(slot->requestedCount, 1u);
    EXPECT_EQ(slot->lock->requestedCount, 1u);
    EXPECT_EQ(slot->retries, 0u);
    EXPECT_EQ(unit->validateTask->pending, (std::list<Slot*>{slot}));
    EXPECT_EQ(slot->group->children, (std::list<Slot*>{slot}));
    EXPECT_TRUE(validationQueued());
    ASSERT_EQ(link->radioFrames().size(), 1u);
    EXPECT_EQ(link->radioFrames()[0].payload,
              writeFrame(UnitItem::FlashPower, {60 | kParameterBit}));
}

TEST_F(ItemsVisitorTest, ARegistrationAgainMovesToTheBackOnce) {
    Slot* power = unit->slots[UnitItem::FlashPower];
    Slot* mode = unit->slots[UnitItem::FlashMode];
    TaskConfigWrite first = hostWrite(UnitItem::FlashPower, {60, 0, 0});
    runWrite(first);
    TaskConfigWrite other = hostWrite(UnitItem::FlashMode, Bytes(11, 0));
    runWrite(other);
    power->retries = 5;
    power->group->round = 7;
    TaskConfigWrite again = hostWrite(UnitItem::FlashPower, {61, 0, 0});
    runWrite(again);

    EXPECT_EQ(unit->validateTask->pending, (std::list<Slot*>{mode, power}));
    EXPECT_EQ(power->children, (std::list<Slot*>{power}));
    EXPECT_EQ(power->requestedCount, 2u);
    EXPECT_EQ(power->retries, 0u);
    EXPECT_EQ(power->writeRound, 7u);
    // The lock slot shared by both items counted all three writes.
    EXPECT_EQ(power->lock->requestedCount, 3u);
    EXPECT_EQ(worker->validationQueue.rotation.size(), 1u);
}

TEST_F(ItemsVisitorTest, NothingOutstandingSendsNothing) {
    TaskConfigWrite task = hostWrite(UnitItem::FlashPower, {60, 0, 0});
    task.slot->confirmedCount += 1; // that write has been settled already
    runWrite(task);
    EXPECT_TRUE(link->radioFrames().empty());
    EXPECT_TRUE(unit->validateTask->pending.empty());
    EXPECT_FALSE(validationQueued());
}

TEST_F(ItemsVisitorTest, UnvalidatedWriteIsSentWithoutBookkeeping) {
    Slot* slot = unit->slots[UnitItem::RadioStatus];
    request(UnitItem::RadioStatus, {0, 0, 1});
    TaskConfigWrite task(unit, slot->lock, slot, 0);
    runWrite(task); // counts all equal: still sent
    ASSERT_EQ(link->radioFrames().size(), 1u);
    EXPECT_EQ(link->radioFrames()[0].payload, writeFrame(UnitItem::RadioStatus, {0x80}, false));
    EXPECT_EQ(slot->requestedCount, 0u);
    EXPECT_TRUE(unit->validateTask->pending.empty());
    EXPECT_FALSE(validationQueued());
}

TEST_F(ItemsVisitorTest, UnsupportedItemIsNeitherRegisteredNorSent) {
    support(UnitItem::FlashPower, false);
    TaskConfigWrite task = hostWrite(UnitItem::FlashPower, {60, 0, 0});
    runWrite(task);
    EXPECT_TRUE(link->radioFrames().empty());
    // Not validated: the write is settled at once (abandoned), so it does not stay outstanding.
    EXPECT_EQ(task.slot->confirmedCount.load(), task.slot->writeCount.load());
    EXPECT_TRUE(unit->validateTask->pending.empty());
    EXPECT_FALSE(validationQueued());

    // A task without a unit does nothing either.
    TaskConfigWrite orphan(nullptr, task.lockSlot, task.slot, 1);
    support(UnitItem::FlashPower, true);
    EXPECT_FALSE(context->configWrite->isItemSupported(&orphan, task.slot));
    runWrite(orphan);
    EXPECT_TRUE(link->radioFrames().empty());
}

TEST_F(ItemsVisitorTest, StandbyFallsBackToTheOlderCommand) {
    support(UnitItem::Standby, false);
    support(UnitItem::OldStandby, true);
    runRead(UnitItem::Standby);
    ASSERT_EQ(link->radioFrames().size(), 1u);
    EXPECT_EQ(link->radioFrames()[0].payload, queryFrame(UnitItem::OldStandby));

    link->sent.clear();
    TaskConfigWrite task = hostWrite(UnitItem::Standby, {1, 0});
    runWrite(task);
    EXPECT_EQ(task.slot->requestedCount, 1u);
    EXPECT_EQ(writesOf(UnitItem::OldStandby), 1u);

    // Neither command: no exchange is opened and the write is dropped.
    link->sent.clear();
    support(UnitItem::OldStandby, false);
    const TimePoint before = worker->exchange.lastExchange();
    runRead(UnitItem::Standby);
    EXPECT_EQ(worker->exchange.lastExchange(), before);
    TaskConfigWrite dropped = hostWrite(UnitItem::Standby, {0, 0});
    runWrite(dropped);
    EXPECT_TRUE(link->radioFrames().empty());
    EXPECT_EQ(dropped.slot->confirmedCount.load(), 2u); // settled, not sent
    EXPECT_EQ(dropped.slot->confirmedCount.load(), dropped.slot->writeCount.load());
}

TEST_F(ItemsVisitorTest, FriendlyNameThroughEepromIsRegisteredAndSent) {
    support(UnitItem::FriendlyName, false);
    support(UnitItem::EepromWrite, true);
    TaskConfigWrite task = hostWrite(UnitItem::FriendlyName, Bytes(16, 'a'));
    runWrite(task);
    EXPECT_EQ(task.slot->requestedCount, 1u);
    ASSERT_EQ(link->radioFrames().size(), 1u);
    EXPECT_EQ(link->radioFrames()[0].payload[4], codeOf(UnitItem::EepromWrite));
}

TEST_F(ItemsVisitorTest, HostSendAndWorkerWriteAgreeOnWhatAUnitTakes) {
    constexpr uint64_t kNone = UnitItem::Count;
    struct Case {
        uint64_t item;
        bool own;
        uint64_t alternative;
        bool alternativeSupported;
        bool taken;
    } cases[] = {
        {UnitItem::FriendlyName, true, UnitItem::EepromWrite, false, true},
        {UnitItem::FriendlyName, false, UnitItem::EepromWrite, true, true},
        {UnitItem::FriendlyName, false, UnitItem::EepromWrite, false, false},
        {UnitItem::Standby, false, UnitItem::OldStandby, true, true},
        {UnitItem::Standby, false, UnitItem::OldStandby, false, false},
        {UnitItem::Group, true, kNone, false, true},
        {UnitItem::Group, false, kNone, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " own " << c.own);
        support(c.item, c.own);
        if (c.alternative != kNone) {
            support(c.alternative, c.alternativeSupported);
        }
        EXPECT_EQ(SdkHostCalls::checkWritable(unit, c.item),
                  c.taken ? StatusOk : StatusItemNotSupported);
        link->sent.clear();
        TaskConfigWrite task = hostWrite(c.item, Bytes(itemSizeOf(c.item), 1));
        runWrite(task);
        EXPECT_EQ(!link->radioFrames().empty(), c.taken);
    }
}

TEST_F(ItemsVisitorTest, ReadsQueryTheSlotsItemAndOpenAReceive) {
    for (uint64_t item : {UnitItem::FlashPower, UnitItem::Summary, UnitItem::FlashCount,
                          UnitItem::Group, UnitItem::AutoOff}) {
        link->sent.clear();
        runRead(item);
        ASSERT_EQ(link->radioFrames().size(), 1u) << item;
        EXPECT_TRUE(link->radioFrames()[0].listens());
        EXPECT_EQ(link->radioFrames()[0].payload, queryFrame(item));
        EXPECT_EQ(worker->exchange.awaitedUnit(), unit);
        EXPECT_EQ(worker->exchange.awaitedCommand(), static_cast<int64_t>(item));
    }
}

TEST_F(ItemsVisitorTest, CommandsAndReadOnlyItemsHaveNoReadOrWrite) {
    // Summary and statistics take no write; address and restart have no read; a lock slot
    // takes nothing.
    for (uint64_t item : {UnitItem::Summary, UnitItem::FlashCount}) {
        Slot* slot = unit->slots[item];
        TaskConfigWrite task(unit, nullptr, slot, 1);
        slot->writeCount += 1;
        runWrite(task);
        slot->accept(context->configSend, &task);
    }
    for (uint64_t item : {UnitItem::Address, UnitItem::Restart}) {
        runRead(item);
    }
    Slot* lock = unit->lockSlots[0];
    TaskConfigWrite task(unit, nullptr, lock, 1);
    HandlableConfig* visitors[] = {context->configRead, context->configReceive,
                                   context->configWrite, context->configSend,
                                   context->configValidate};
    for (HandlableConfig* visitor : visitors) {
        lock->accept(visitor, &task);
    }
    EXPECT_TRUE(link->radioFrames().empty());
    EXPECT_TRUE(unit->validateTask->pending.empty());
}

TEST_F(ItemsVisitorTest, AddressAndRestartAreAlwaysAllowed) {
    for (uint64_t item : {UnitItem::Address, UnitItem::Restart}) {
        support(item, false);
        Slot* slot = unit->slots[item];
        slot->writeCount += 1;
        TaskConfigWrite task(unit, slot->lock, slot, 1);
        runWrite(task);
        EXPECT_EQ(slot->requestedCount, 1u) << item;
    }
    ASSERT_EQ(link->radioFrames().size(), 2u);
    EXPECT_EQ(link->radioFrames()[0].payload[4], 0x61);
    EXPECT_EQ(link->radioFrames()[1].payload[4], 0x47);
}

TEST_F(ItemsVisitorTest, SendOfAnUnsupportedItemReturnsSixAndLeavesNoTrace) {
    support(UnitItem::FlashPower, false);
    const uint64_t handle = unit->handle;
    const uint8_t value[3] = {60, 0, 0};
    EXPECT_EQ(kvIotSdk_send(handle, UnitItem::FlashPower, 3, value), StatusItemNotSupported);

    Slot* slot = unit->slots[UnitItem::FlashPower];
    EXPECT_EQ(slot->writeCount.load(), 0u);
    EXPECT_EQ(slot->lock->writeCount.load(), 0u);
    EXPECT_TRUE(unit->accessor->isRequestUnset(UnitItem::FlashPower));
    EXPECT_EQ(worker->commandQueue.size(), 0u);
    EXPECT_EQ(changes(ItemChange::Requested, UnitItem::FlashPower), 0u);
    // Nothing is outstanding: a read still says nothing was reported.
    uint8_t out[3] = {};
    EXPECT_EQ(kvIotSdk_read(handle, UnitItem::FlashPower, 3, out), StatusNoValueReported);
    EXPECT_EQ(drain(), 0);
    EXPECT_TRUE(link->radioFrames().empty());
}

} // namespace
} // namespace iotSdk::itemsTest
