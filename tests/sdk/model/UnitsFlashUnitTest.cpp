/*
 * Exercises a flash unit from construction to its stored values, mostly without radio traffic.
 * Units are made from product records, whose command lists decide the supported items. Those
 * flags, with radio kind, family and standby capability, then decide which read tasks the update
 * sequence holds. Changes to values and requests raise a counter on the unit and go to the host as
 * messages if a channel exists, which is why many tests use SdkInstance(false) to leave it out.
 * Product records and item codes have to be loaded before the unit that depends on them is
 * created.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/base/TaskConfigValidate.h"
#include "sdk/base/TaskInit.h"
#include "sdk/model/SdkFlashUnitSecondGeneration.h"
#include "sdk/model/Slot.h"
#include "sdk/model/SlotLock.h"
#include "support/UnitsTestSupport.h"

namespace iotSdk {
namespace {

using unitsTest::allItems;
using unitsTest::codeOf;
using unitsTest::handleOf;
using unitsTest::Message;
using unitsTest::SdkInstance;
using Bytes = std::vector<uint8_t>;

// Scans all attribute indexes and not just the items, so an address or link byte that wrongly
// passed as a supported item would appear in the set.
std::set<uint64_t> supportedItems(SdkFlashUnit* unit) {
    std::set<uint64_t> items;
    for (uint64_t item = 0; item < UnitAttribute::Count; ++item) {
        if (unit->isSupported(item)) {
            items.insert(item);
        }
    }
    return items;
}

std::vector<int32_t> itemsOf(const std::vector<Task*>& sequence) {
    std::vector<int32_t> items;
    for (Task* task : sequence) {
        // The cast is unchecked, so the list may hold nothing but config tasks with a slot. That
        // is true of an update sequence, which is built from the unit's read tasks.
        items.push_back(static_cast<TaskConfig*>(task)->slot->itemId);
    }
    return items;
}

Bytes reportedValue(SdkFlashUnit* unit, uint64_t item) {
    size_t size = 0;
    const uint8_t* data = nullptr;
    unit->accessor->getValue(item, &size, &data);
    // The bytes are copied before the release, since the pointer leads into the store and is only
    // held until then.
    Bytes copy(data, data + size);
    unit->accessor->releaseValue(item);
    return copy;
}

// ---- Construction ----

TEST(UnitsConstructionTest, AttributesFromTheScanAnswer) {
    SdkInstance sdk(false);
    SdkFlashUnit* unit = sdk.context->tools->createFlashUnit(0xA1, 0xB2, 0xC3, 77, 2, 5, 0);
    // Indexes 23 to 25 are the address bytes, 27 the product, 28 the radio kind, and 37 and 38 the
    // firmware's major and minor number. The loop expects zero for every other attribute, so a
    // byte stored at the wrong index fails twice.
    const std::array<std::pair<uint64_t, uint8_t>, 7> expected = {
        {{23, 0xA1}, {24, 0xB2}, {25, 0xC3}, {27, 77}, {28, 0}, {37, 2}, {38, 5}}};
    for (uint64_t index = 0; index < UnitAttribute::Count; ++index) {
        uint8_t value = 0;
        for (const auto& [i, v] : expected) {
            if (i == index) {
                value = v;
            }
        }
        EXPECT_EQ(unit->getFlag(index), value) << "attribute " << index;
    }
    EXPECT_EQ(unit->firmwareVersion, 0x0205);
    EXPECT_EQ(unit->changeCounter.load(), 0);
    EXPECT_EQ(unit->linkQualityPercent(), 0u);
    EXPECT_EQ(SdkHandleRegistry::instance().unit(handleOf(unit), sdk.context), unit);
}

TEST(UnitsConstructionTest, ClassByRadioKind) {
    SdkInstance sdk(false);
    for (uint8_t kind : {uint8_t{0}, uint8_t{1}, uint8_t{5}}) {
        SdkFlashUnit* unit = sdk.createUnit(1, kind);
        // Only kind 0 gives a second-generation unit. Kinds 1 and 5 still give a usable unit that
        // keeps its kind, but they raise neither of the context's generation counters.
        EXPECT_EQ(dynamic_cast<SdkFlashUnitSecondGeneration*>(unit) != nullptr, kind == 0)
            << "radio kind " << int(kind);
        EXPECT_EQ(unit->getFlag(UnitAttribute::RadioKind), kind);
    }
    EXPECT_EQ(sdk.context->secondGenSeen, 1);
    EXPECT_EQ(sdk.context->firstGenSeen, 0);
}

TEST(UnitsConstructionTest, BothGenerationsSetTheScanFollowTimes) {
    SdkInstance sdk(false);
    sdk.context->timing.setDefaults();
    // Built directly and not through the context's tools, so the test deletes both units itself.
    auto* first = new SdkFlashUnit(sdk.context, 1, 2, 3, 1, 1, 0, RadioKind::FirstGeneration);
    EXPECT_EQ(sdk.context->timing.scanFollowMs[0], 250u);
    auto* second = new SdkFlashUnit(sdk.context, 1, 2, 4, 1, 1, 0, RadioKind::SecondGeneration);
    // The times live in the shared context, so the unit built last decides them: the 250 of the
    // first unit is overwritten.
    EXPECT_EQ(sdk.context->timing.scanFollowMs[0], 1500u);
    EXPECT_EQ(sdk.context->timing.scanFollowMs[1], 500u);
    delete first;
    delete second;
}

TEST(UnitsConstructionTest, FirmwarePacking) {
    struct Case {
        uint8_t major, minor;
        int32_t packed;
    };
    // With a minor number of zero the major is split by ten: 25 becomes 2 and 5, so 0x0205, and
    // 255 becomes 25 and 5, so 0x1905. Below ten the tens are zero, which makes 3.0 pack to
    // 0x0003. With any other minor the two bytes are used as they are.
    const Case cases[] = {{2, 5, 0x0205}, {25, 0, 0x0205}, {3, 0, 0x0003},   {1, 9, 0x0109},
                          {0, 0, 0},      {10, 0, 0x0100}, {255, 0, 0x1905}, {255, 255, 0xFFFF}};
    for (const Case& c : cases) {
        EXPECT_EQ(SdkFlashUnit::packFirmwareVersion(c.major, c.minor), c.packed)
            << int(c.major) << "." << int(c.minor);
    }
}

TEST(UnitsConstructionTest, VersionListGreatestNotAboveElseSmallest) {
    SdkInstance sdk(false);
    sdk.loadCodes();
    sdk.addProductWithItems(20, {0, 1, 2}, 0x0100);
    sdk.addProductWithItems(20, {5, 6}, 0x0205);
    const std::set<uint64_t> early = {0, 1, 2};
    const std::set<uint64_t> late = {5, 6};
    struct Case {
        uint8_t major, minor;
        std::set<uint64_t> items;
    };
    // The lists start at 0x0100 and 0x0205. Version 2.4 packs to 0x0204 and gets the early one,
    // 3.1 packs to 0x0301 and gets the late one. 0.255 packs to 0x00FF, below both, so it falls
    // back to the smallest.
    const Case cases[] = {
        {2, 4, early}, {2, 5, late},    {25, 0, late}, {3, 1, late},
        {1, 9, early}, {0, 255, early}, {3, 0, early}, // 3.0 packs to 0x0003
    };
    for (const Case& c : cases) {
        SdkFlashUnit* unit = sdk.createUnit(20, 0, c.major, c.minor);
        EXPECT_EQ(supportedItems(unit), c.items) << int(c.major) << "." << int(c.minor);
    }
}

TEST(UnitsConstructionTest, WithoutCommandListsNothingIsSupported) {
    SdkInstance sdk(false);
    sdk.loadCodes();
    // The temporary vector lives until the end of this statement, so its pointer is valid for the
    // duration of the call and no longer.
    sdk.module->addProduct(30, ProductKind::Descriptor, 1, Bytes{1}.data(), 0);
    EXPECT_TRUE(supportedItems(sdk.createUnit(30)).empty()) << "record without lists";
    EXPECT_TRUE(supportedItems(sdk.createUnit(31)).empty()) << "no record";
}

TEST(UnitsConstructionTest, CodeMapEntriesBeyondTheItemsMarkNothing) {
    SdkInstance sdk(false);
    sdk.loadCodes();
    // Entries that name no item: they must not reach the address, product or link bytes.
    sdk.module->itemByCode[0x90] = 23;
    sdk.module->itemByCode[0x91] = 40;
    sdk.module->itemByCode[0x92] = 1000;
    // Code 0x93 has no entry set by this test. The valid code for item 3 stands between the bad
    // ones, so skipping a bad entry must not end the walk through the list.
    const Bytes codes = {0x90, 0x91, 0x92, codeOf(3), 0x93};
    sdk.module->addProduct(40, ProductKind::Commands, static_cast<uint32_t>(codes.size()),
                           codes.data(), 0x0100);
    SdkFlashUnit* unit = sdk.createUnit(40);
    EXPECT_EQ(supportedItems(unit), (std::set<uint64_t>{3}));
    // 0x12 is the first address byte of a unit made by createUnit; a support mark would have
    // turned it into 1.
    EXPECT_EQ(unit->getFlag(23), 0x12);
    EXPECT_EQ(unit->getFlag(40), 0);
}

TEST(UnitsConstructionTest, SlotsLockSlotsAndTasks) {
    SdkInstance sdk(false);
    SdkFlashUnit* unit = sdk.createUnit(1);
    // Lock slot index by item; -1: no lock slot; -2: no slot at all.
    const int lockOf[UnitItem::Count] = {1,  4,  0, 0,  2,  5,  0,  0,  0,  0,  3, 9,
                                         10, -1, 8, -2, -2, -2, -1, -2, -2, 10, 10};
    std::set<const Slot*> usedLocks;
    for (uint64_t item = 0; item < UnitItem::Count; ++item) {
        SCOPED_TRACE("item " + std::to_string(item));
        Slot* slot = unit->slots[item];
        if (lockOf[item] == -2) {
            EXPECT_EQ(slot, nullptr);
            EXPECT_EQ(unit->updateTasks[item], nullptr);
            continue;
        }
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->itemId, static_cast<int32_t>(item));
        EXPECT_EQ(slot->group, slot);
        if (lockOf[item] < 0) {
            EXPECT_EQ(slot->lock, nullptr);
        } else {
            EXPECT_EQ(slot->lock, unit->lockSlots[static_cast<size_t>(lockOf[item])]);
            usedLocks.insert(slot->lock);
        }
        TaskConfigUpdate* read = unit->updateTasks[item];
        // Items 21 and 22 have a slot but no read task, so code that walks updateTasks has to
        // expect null even where a slot exists.
        if (item < 15 || item == UnitItem::Summary) {
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->type, code(TaskType::ConfigUpdate));
            EXPECT_EQ(read->slot, slot);
            EXPECT_EQ(read->lockSlot, nullptr);
            EXPECT_EQ(read->unit(), unit);
            // Persistent tasks belong to the unit and are used again and again, in contrast to
            // tasks made for a single run.
            EXPECT_TRUE(read->persistent);
        } else {
            EXPECT_EQ(read, nullptr);
        }
    }
    // The table names locks 0 to 5 and 8 to 10, which makes nine. Locks 6 and 7 exist but no item
    // uses them.
    EXPECT_EQ(usedLocks.size(), 9u);
    EXPECT_EQ(usedLocks.count(unit->lockSlots[6]), 0u);
    EXPECT_EQ(usedLocks.count(unit->lockSlots[7]), 0u);
    for (SlotLock* lockSlot : unit->lockSlots) {
        ASSERT_NE(lockSlot, nullptr);
        EXPECT_EQ(lockSlot->itemId, -1);
        EXPECT_EQ(lockSlot->lock, nullptr);
    }

    ASSERT_NE(unit->validateTask, nullptr);
    EXPECT_EQ(unit->validateTask->type, code(TaskType::ConfigValidate));
    EXPECT_EQ(unit->validateTask->unit(), unit);
    EXPECT_TRUE(unit->validateTask->persistent);
    ASSERT_NE(unit->initTask, nullptr);
    EXPECT_EQ(unit->initTask->type, code(TaskType::Init));
    EXPECT_EQ(unit->initTask->subtype, code(InitStep::UnitFirstContact));
    EXPECT_EQ(unit->initTask->a, 0);
    EXPECT_EQ(unit->initTask->b, 0);
    // The task carries the unit's handle as a number, the same one the host uses to address the
    // unit.
    EXPECT_EQ(unit->initTask->d, handleOf(unit));
    EXPECT_TRUE(unit->initTask->persistent);
}

// ---- Attributes through the host's get and set ----

TEST(UnitsAttributesTest, GetAndSetOnAUnitHandle) {
    SdkInstance sdk(false);
    SdkFlashUnit* unit = sdk.createUnit(1);
    const auto handle = static_cast<uint64_t>(handleOf(unit));
    unit->recordAnswer();
    unit->recordMissedAnswer();
    // One answer and one miss give 50 percent, so link quality is readable through the host call
    // at attribute 40.
    EXPECT_EQ(kvIotSdk_get(handle, 40), 50);
    kvIotSdk_set(handle, 44, LinkState::Ready);
    EXPECT_EQ(kvIotSdk_get(handle, 44), LinkState::Ready);
    kvIotSdk_set(handle, 30, 0x33); // no meaning to the SDK, still stored
    EXPECT_EQ(kvIotSdk_get(handle, 30), 0x33);
    // These indexes lie past the attributes, so a set must be dropped and a get must return 0. The
    // low 32 bits of 1 << 33 are all zero, so an index cut to 32 bits would hit attribute 0.
    for (uint64_t index : {uint64_t{45}, uint64_t{46}, uint64_t{53}, uint64_t{1} << 33}) {
        kvIotSdk_set(handle, index, 0x77);
        EXPECT_EQ(kvIotSdk_get(handle, index), 0) << "index " << index;
    }
    for (uint64_t index = 0; index < UnitAttribute::Count; ++index) {
        // Catches a write that landed on some valid attribute instead of being dropped.
        EXPECT_NE(unit->getFlag(index), 0x77) << "attribute " << index;
    }
}

// ---- Update sequence ----

class UnitsUpdateSequenceTest : public ::testing::Test {
protected:
    void SetUp() override { sdk.loadCodes(); }

    // A unit of its own product with the given items, family and standby capability.
    SdkFlashUnit* unitWith(const std::vector<uint64_t>& items, uint8_t radioKind, uint8_t family,
                           uint8_t productId = 0, uint8_t standbyCapable = 1) {
        // Product id 0 means the next free number from 100 up, so units of different cases don't
        // share a record and its item list.
        const uint8_t id = productId != 0 ? productId : nextProduct++;
        sdk.addProductWithItems(id, items);
        SdkFlashUnit* unit = sdk.createUnit(id, radioKind);
        // Family and standby capability are set after creation, so they replace whatever the
        // product record led to. They only matter once the sequence is built.
        unit->setFlag(UnitAttribute::Family, family);
        unit->setFlag(UnitAttribute::StandbyCapable, standbyCapable);
        return unit;
    }

    SdkInstance sdk;
    uint8_t nextProduct = 100;
};

TEST_F(UnitsUpdateSequenceTest, FullyCapableSecondGeneration) {
    SdkFlashUnit* unit = unitWith(allItems(), RadioKind::SecondGeneration, 2);
    std::vector<Task*>* sequence = unit->buildConfigUpdateSequence();
    // The result points to the unit's own list, so it changes with the next build or removal and
    // must not be deleted by the caller.
    EXPECT_EQ(sequence, &unit->updateSequence);
    // The summary, item 18, comes twice: at the front and again after item 11. Code that removes
    // or looks up a task can't assume it is unique.
    EXPECT_EQ(itemsOf(*sequence), (std::vector<int32_t>{18, 5, 9, 1, 6, 11, 18, 10, 13, 2, 0, 4}));
    EXPECT_EQ(sequence->front(), unit->updateTasks[18]);

    // Rebuilding replaces the list rather than growing it.
    unit->buildConfigUpdateSequence();
    EXPECT_EQ(unit->updateSequence.size(), 12u);
}

TEST_F(UnitsUpdateSequenceTest, ConditionsOfTheEntries) {
    std::vector<uint64_t> noLampStatus = allItems();
    // Relies on allItems() being in ascending order from 0, so that position 9 is item 9, the lamp
    // status.
    noLampStatus.erase(noLampStatus.begin() + 9);
    struct Case {
        const char* name;
        std::vector<uint64_t> items;
        uint8_t radioKind, family, productId, standby;
        std::vector<int32_t> expected;
    };
    // Compared with the full list, radio kind 1 loses items 10 and 0, and also 5 in family 2 or 6
    // in family 4. Products 73 and 75 lose 9 although it is supported. Without standby capability
    // both 6 and 11 go. Item 5 is read on radio kind 0 even if nothing is supported, and support
    // for item 20 alone is enough to read the name, item 4.
    const std::vector<Case> cases = {
        {"channel B, family 2", allItems(), 1, 2, 0, 1, {18, 9, 1, 6, 11, 18, 13, 2, 4}},
        {"channel B, family 4", allItems(), 1, 4, 0, 1, {18, 5, 9, 1, 11, 18, 13, 2, 4}},
        {"product 73", allItems(), 0, 3, 73, 1, {18, 5, 1, 6, 11, 18, 10, 13, 2, 0, 4}},
        {"product 75", allItems(), 0, 5, 75, 1, {18, 5, 1, 6, 11, 18, 10, 13, 2, 0, 4}},
        {"not standby capable", allItems(), 0, 1, 0, 0, {18, 5, 9, 1, 18, 10, 13, 2, 0, 4}},
        {"no lamp status", noLampStatus, 0, 2, 0, 1, {18, 5, 1, 6, 11, 18, 10, 13, 2, 0, 4}},
        {"name by eeprom write", {20}, 0, 2, 0, 1, {5, 4}},
        {"nothing supported", {}, 0, 2, 0, 1, {5}},
        {"nothing, channel B", {}, 1, 2, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SdkFlashUnit* unit = unitWith(c.items, c.radioKind, c.family, c.productId, c.standby);
        EXPECT_EQ(itemsOf(*unit->buildConfigUpdateSequence()), c.expected) << c.name;
    }
}

TEST_F(UnitsUpdateSequenceTest, UnitWithoutANameGetsTheDefaultName) {
    const Bytes name = {'S', 't', 'u', 'd', 'i', 'o', ' ', 'O', 'n', 'e'};
    sdk.module->addProduct(50, ProductKind::DefaultName, static_cast<uint32_t>(name.size()),
                           name.data(), 0);
    SdkFlashUnit* unit = unitWith({0, 1, 2}, RadioKind::SecondGeneration, 2, 50);
    // Discards messages from creating the unit, so that the single one counted below comes from
    // building the sequence.
    sdk.channel()->taken();
    // Building the sequence has a side effect here: with no way to read a name, it stores the
    // product's default as the reported value and tells the host.
    const std::vector<Task*>& sequence = *unit->buildConfigUpdateSequence();
    for (Task* task : sequence) {
        EXPECT_NE(task, unit->updateTasks[UnitItem::FriendlyName]);
    }
    Bytes expected = name;
    // The stored name has a set length of 16 bytes, so the ten letters are followed by six zeros.
    expected.resize(16, 0);
    EXPECT_EQ(reportedValue(unit, UnitItem::FriendlyName), expected);
    EXPECT_FALSE(unit->accessor->isValueUnset(UnitItem::FriendlyName));
    const std::vector<Message> messages = sdk.channel()->taken();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              (Message{12, 0, static_cast<int64_t>(UnitItem::FriendlyName), 1, 0, handleOf(unit)}));
}

TEST_F(UnitsUpdateSequenceTest, RemoveUpdateTaskTakesTheFirstOccurrence) {
    SdkFlashUnit* unit = unitWith(allItems(), RadioKind::SecondGeneration, 2);
    unit->buildConfigUpdateSequence();
    unit->removeUpdateTask(unit->updateTasks[UnitItem::FriendlyName]);
    unit->removeUpdateTask(unit->updateTasks[UnitItem::Summary]);
    // Only the leading 18 is gone and the later one stays, so the summary is still read once.
    EXPECT_EQ(itemsOf(unit->updateSequence),
              (std::vector<int32_t>{5, 9, 1, 6, 11, 18, 10, 13, 2, 0}));
    // A task that is no longer in the list, or null, must leave it unchanged: 12 entries less the
    // two removed makes 10.
    unit->removeUpdateTask(unit->updateTasks[UnitItem::FriendlyName]);
    unit->removeUpdateTask(nullptr);
    EXPECT_EQ(unit->updateSequence.size(), 10u);
}

// ---- Change messages ----

TEST(UnitsChangeCounterTest, MessagesCarryTheNextCounter) {
    SdkInstance sdk;
    SdkFlashUnit* unit = sdk.createUnit(1);
    const Bytes power = {40, 20, 20};
    unit->setRequest(UnitItem::FlashPower, power.size(), power.data());
    unit->setValue(UnitItem::FlashPower, power.size(), power.data());
    unit->onBufferChanged(3, 3);
    unit->onBufferChanged(7, 2);
    const int64_t h = handleOf(unit);
    // The second field is the kind of change, 1 for a request and 0 for a value, and
    // onBufferChanged passes its own second argument through. The fourth is the counter, which
    // runs on across items and kinds, so the host can put the messages in order.
    const std::vector<Message> expected = {
        {12, 1, 3, 1, 0, h}, {12, 0, 3, 2, 0, h}, {12, 3, 3, 3, 0, h}, {12, 2, 7, 4, 0, h}};
    EXPECT_EQ(sdk.channel()->taken(), expected);
}

TEST(UnitsChangeCounterTest, WrapsBeforeTheLargestInt) {
    SdkInstance sdk;
    SdkFlashUnit* unit = sdk.createUnit(1);
    // Two steps below the largest int. The next message carries 0x7FFFFFFE, then the counter
    // restarts at 0, so 0x7FFFFFFF is never sent and the signed value can't overflow.
    unit->changeCounter = 0x7FFFFFFD;
    unit->onBufferChanged(5, 0);
    unit->onBufferChanged(5, 0);
    unit->onBufferChanged(5, 0);
    const std::vector<Message> messages = sdk.channel()->taken();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].b, 0x7FFFFFFE);
    EXPECT_EQ(messages[1].b, 0);
    EXPECT_EQ(messages[2].b, 1);
}

TEST(UnitsChangeCounterTest, AdvancesWithoutAChannel) {
    SdkInstance sdk(false);
    SdkFlashUnit* unit = sdk.createUnit(1);
    unit->onBufferChanged(1, 0);
    unit->onBufferChanged(1, 1);
    // The counter moves even when there is nobody to tell.
    EXPECT_EQ(unit->changeCounter.load(), 2);
}

// ---- Link quality ----

TEST(UnitsLinkQualityTest, Sequences) {
    struct Case {
        std::string history; // a answered, m missed
        uint32_t percent;
    };
    // Each answer counts 100 divided by the number of entries, rounded down before multiplying:
    // three answers give 3 * 33 = 99 and seven give 7 * 14 = 98. Only the last 20 entries count,
    // so 20 misses and then 3 answers give 3 * 5 = 15. An empty history gives 0 and must not
    // divide.
    const std::vector<Case> cases = {
        {"", 0},
        {"a", 100},
        {"m", 0},
        {"ama", 66},
        {"aaa", 99},
        {"aaaaaaa", 98},
        {std::string(20, 'a'), 100},
        {std::string(20, 'a') + "m", 95},
        {std::string(20, 'm') + "aaa", 15},
        {std::string(45, 'a'), 100},
    };
    for (const Case& c : cases) {
        // A new instance for each case keeps one history from running into the next.
        SdkInstance sdk(false);
        SdkFlashUnit* unit = sdk.createUnit(1);
        for (char entry : c.history) {
            entry == 'a' ? unit->recordAnswer() : unit->recordMissedAnswer();
        }
        EXPECT_EQ(unit->linkQualityPercent(), c.percent) << c.history;
        EXPECT_EQ(unit->getFlag(UnitAttribute::LinkQuality), c.percent) << c.history;
        EXPECT_LE(unit->linkCount, 20);
    }
}

// ---- Pacing ----

TEST(UnitsPacingTest, GapBoundsWithTheScaleFactor) {
    SdkInstance sdk(false);
    sdk.context->timing.setDefaults();
    // Set after the defaults, so it holds whatever they contain.
    sdk.context->timing.pacingScale = 2;
    SdkFlashUnit* unit = sdk.createUnit(1);
    using Start = void (SdkFlashUnit::*)(TimePoint);
    struct Case {
        const char* name;
        Start start;
        long long readLow, readHigh, writeLow, writeHigh;
    };
    // The base is 80 ms for reads, drawn from 40 to 120 and then doubled by the scale to 80 to
    // 240. The read gap after a send has a base of 160, which gives 160 to 480, while its write
    // gap stays at 80.
    const Case cases[] = {
        {"read", &SdkFlashUnit::startReadPacing, 80, 240, 80, 240},
        {"send", &SdkFlashUnit::startWritePacing, 160, 480, 80, 240},
        {"standby send", &SdkFlashUnit::startStandbyPacing, 160, 480, 80, 240},
    };
    // A set seed makes std::rand repeat the same sequence on each run, so a failing draw can be
    // reproduced.
    std::srand(12345);
    for (const Case& c : cases) {
        std::set<long long> seen;
        for (int i = 0; i < 300; ++i) {
            const TimePoint now = clockNow();
            (unit->*c.start)(now);
            EXPECT_EQ(unit->pacingStart, now);
            const long long read =
                std::chrono::duration_cast<std::chrono::milliseconds>(unit->readGap).count();
            const long long write =
                std::chrono::duration_cast<std::chrono::milliseconds>(unit->writeGap).count();
            EXPECT_GE(read, c.readLow) << c.name;
            EXPECT_LE(read, c.readHigh) << c.name;
            EXPECT_GE(write, c.writeLow) << c.name;
            EXPECT_LE(write, c.writeHigh) << c.name;
            EXPECT_EQ(read % 2, 0) << c.name << ": the scale multiplies a whole number of ms";
            seen.insert(read);
        }
        // Guards against a constant gap, which would pass all the range checks above.
        EXPECT_GT(seen.size(), 10u) << c.name << ": the gaps are drawn at random";
    }
}

TEST(UnitsPacingTest, CreationUsesTheBaseTimesExactly) {
    SdkInstance sdk(false);
    sdk.context->timing.setDefaults();
    sdk.context->timing.pacingScale = 3;
    SdkFlashUnit* unit = sdk.createUnit(1);
    const TimePoint now = clockNow();
    unit->startCreationPacing(now);
    EXPECT_EQ(unit->pacingStart, now);
    // 80 ms times the scale of 3, with no random part, so units start their pacing at a known gap.
    EXPECT_EQ(unit->readGap, millis(240));
    EXPECT_EQ(unit->writeGap, millis(240));
}

// ---- Values ----

TEST(UnitsValuesTest, CopyValueAndRequestReads) {
    SdkInstance sdk(false);
    SdkFlashUnit* unit = sdk.createUnit(1);
    uint8_t out[4] = {9, 9, 9, 9};
    // The buffer may be larger than the value: flash power has three bytes, so the fourth keeps
    // its 9.
    EXPECT_EQ(unit->copyValue(UnitItem::FlashPower, 4, out), StatusOk);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0, 0, 0, 9})) << "never reported: zeros";

    const Bytes power = {50, 25, 25};
    unit->setValue(UnitItem::FlashPower, power.size(), power.data());
    EXPECT_EQ(unit->copyValue(UnitItem::FlashPower, 3, out), StatusOk);
    EXPECT_EQ(Bytes(out, out + 3), power);
    uint8_t small[2] = {7, 7};
    // A buffer that is too small is refused as a whole. Nothing is copied in part, as the
    // untouched sevens show.
    EXPECT_EQ(unit->copyValue(UnitItem::FlashPower, 2, small), StatusSizeDiffers);
    EXPECT_EQ(Bytes(small, small + 2), (Bytes{7, 7}));
    EXPECT_EQ(unit->copyValue(15, 16, out), StatusUnsupported);

    // The unit's getValue yields nothing; its getRequest wants the value's exact size.
    size_t size = 3;
    const uint8_t* data = power.data();
    // Returns StatusOk yet clears both outputs, so callers have to check the size or pointer and
    // not only the status. Reported bytes come from copyValue or the accessor.
    EXPECT_EQ(unit->getValue(UnitItem::FlashPower, &size, &data), StatusOk);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data, nullptr);
    const Bytes request = {60, 30, 30};
    unit->setRequest(UnitItem::FlashPower, request.size(), request.data());
    size = 3;
    // Size is an input here as well: it must already hold the value's length, which is why it is
    // reset to 3 after the call above cleared it.
    ASSERT_EQ(unit->getRequest(UnitItem::FlashPower, &size, &data), StatusOk);
    EXPECT_EQ(Bytes(data, data + 3), request);
    // The bytes are a copy: later requests, each read by another reader of the store, reuse
    // every ring entry and leave them as they were.
    for (uint8_t i = 0; i < 40; ++i) {
        const Bytes later = {i, i, i};
        unit->setRequest(UnitItem::FlashPower, later.size(), later.data());
        size_t readSize = 0;
        const uint8_t* read = nullptr;
        unit->accessor->getRequest(UnitItem::FlashPower, &readSize, &read);
        // Each accessor read is paired with a release, so its ring entry becomes free for the
        // requests that follow.
        unit->accessor->releaseRequest(UnitItem::FlashPower);
    }
    EXPECT_EQ(Bytes(data, data + 3), request);
    size = 2;
    EXPECT_EQ(unit->getRequest(UnitItem::FlashPower, &size, &data), StatusSizeDiffers);
}

TEST(UnitsValuesTest, ItemsOutsideTheStoreAreRefused) {
    SdkInstance sdk(false);
    SdkFlashUnit* unit = sdk.createUnit(1);
    const Bytes bytes = {1, 2, 3};
    // Item 18, the summary, has a slot and a read task but no stored value, so having a slot
    // doesn't mean having a place in the store. The huge index must be refused before it is used
    // as an offset.
    for (uint64_t item : {uint64_t{15}, uint64_t{18}, uint64_t{22}, uint64_t{1} << 50}) {
        EXPECT_EQ(unit->setValue(item, bytes.size(), bytes.data()), StatusUnsupported);
        EXPECT_EQ(unit->setRequest(item, bytes.size(), bytes.data()), StatusUnsupported);
        // Outside the store both questions answer "unset", so callers can ask about any index
        // without checking it first.
        EXPECT_TRUE(unit->isValueUnset(item));
        EXPECT_TRUE(unit->isRequestUnset(item));
        EXPECT_FALSE(unit->isSupported(item));
    }
}

} // namespace
} // namespace iotSdk
