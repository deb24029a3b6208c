// Bridge answers, BLE half frames, the command blocks of second-generation reports and the
// completion of the awaited exchange.
#include <algorithm>
#include <array>

#include "korvane/kvIotSdk.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "support/RoadFixture.h"

namespace iotSdk::roadTest {
namespace {

const Bytes kAddress = {0xA0, 0xA1, 0xA2};

struct RoadParser : RoadFixture {
    std::array<uint8_t, 5> bridgeOptions() const {
        return {module->getFlag(48), module->getFlag(49), module->getFlag(50), module->getFlag(51),
                module->getFlag(52)};
    }
    void presetBridgeOptions() {
        for (uint64_t i = 48; i <= 52; ++i) {
            module->setFlag(i, 0xEE);
        }
    }
};

// ---- Bridge answers and frames too short for what they claim ----

struct BridgeAnswerCase {
    const char* name;
    int32_t link;
    Bytes frame;
    std::array<uint8_t, 5> options; // 48-52 afterwards; preset 0xEE
    uint32_t statusPending;         // afterwards; preset 1
};

TEST_F(RoadParser, BridgeAnswersAndShortFrames) {
    const BridgeAnswerCase cases[] = {
        {"usb identity, reversed",
         0,
         {0xFA, 9, 9, 0x11, 0x22, 0x33, 0x44},
         {0x44, 0x33, 0x22, 0x11, 0xEE},
         1},
        {"ble identity", 1, {0x12, 0x11, 0x22, 0x33, 0x44}, {0x11, 0x22, 0x33, 0x44, 0xEE}, 1},
        {"ble status", 1, {0x02, 0x5A}, {0xEE, 0xEE, 0xEE, 0xEE, 0x5A}, 0},
        {"usb status", 0, {0x13, 0x07, 0x01}, {0xEE, 0xEE, 0xEE, 0xEE, 0x07}, 0},
        // A BLE status code on USB is no status answer.
        {"ble code on usb", 0, {0x02, 0x5A}, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 1},
        {"short usb identity",
         0,
         {0xFA, 9, 9, 0x11, 0x22, 0x33},
         {0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
         1},
        {"short ble identity", 1, {0x12, 0x11, 0x22, 0x33}, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 1},
        {"status without its byte", 1, {0x02}, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 1},
        {"half without its id", 1, {0x1F}, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 1},
        {"empty frame", 0, {}, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 1},
        {"two bytes", 0, {0x55, 0xF9}, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 1},
        {"report without address",
         0,
         {0x55, 0x66, 0xF9, codeOf(19)},
         {0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
         1},
    };
    for (const BridgeAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        releaseSdk();
        makeSdk(c.link);
        presetBridgeOptions();
        link->statusPending = 1;
        const uint8_t ids[2] = {module->halfFrameJoin.ids()[0], module->halfFrameJoin.ids()[1]};
        // Exactly the frame's bytes, on the heap, so a read past them is caught.
        auto* bytes = new uint8_t[c.frame.size() > 0 ? c.frame.size() : 1];
        std::copy(c.frame.begin(), c.frame.end(), bytes);
        module->decodeAnswer(c.frame.size(), c.frame.empty() ? nullptr : bytes);
        delete[] bytes;
        EXPECT_EQ(bridgeOptions(), c.options);
        EXPECT_EQ(link->statusPending.load(), c.statusPending);
        EXPECT_EQ(module->halfFrameJoin.ids()[0], ids[0]);
        EXPECT_TRUE(worker->unitsByAddress.empty());
        EXPECT_TRUE(messagesOf(HostEvent::UnitFoundType).empty());
    }
}

TEST_F(RoadParser, UnrecognisedFramesListenOnlyWhileTheDeadlineRuns) {
    decode({0x55, 0x66, 0x01, 0x02});
    EXPECT_EQ(link->listens, 0); // the line is free: nothing is awaited
    worker->holdLine(millis(10000));
    decode({0x55, 0x66, 0x01, 0x02});
    decode({});
    EXPECT_EQ(link->listens, 2);
}

// ---- Half frames ----

struct RoadHalfFrames : RoadParser {
    SdkFlashUnit* unit = nullptr;
    void SetUp() override {
        makeSdk(1);
        unit = discover(kAddress, kSecondGenProduct);
        ASSERT_NE(unit, nullptr);
    }

    // Two halves of id whose joined frame is report(kAddress, blocks); the first carries the
    // joined bytes 1-18, the second bytes 19 on.
    static std::pair<Bytes, Bytes> halves(uint8_t id, const Bytes& blocks) {
        const Bytes joined = report(kAddress, blocks);
        Bytes first = {0x1F, id};
        Bytes second = {0x20, id};
        for (size_t i = 1; i < joined.size(); ++i) {
            (i < 19 ? first : second).push_back(joined[i]);
        }
        return {first, second};
    }
};

// The blocks of a report that spans both halves: a flash count whose four bytes straddle the
// join, then the group in the second half.
Bytes spanningBlocks(uint8_t group) {
    return {codeOf(UnitItem::Audio),
            P(1),
            codeOf(UnitItem::ChargeMode),
            P(1),
            codeOf(UnitItem::ModLampPercentage),
            P(50),
            0x76,
            codeOf(UnitItem::AutoOff),
            P(1),
            codeOf(UnitItem::ModLampStatus),
            P(1),
            P(2),
            codeOf(UnitItem::FlashCount),
            P(1),
            P(2),
            P(3),
            P(4),
            codeOf(UnitItem::Group),
            P(group)};
}

TEST_F(RoadHalfFrames, HalvesInEitherOrderAreJoinedAndParsedOnce) {
    for (bool secondFirst : {false, true}) {
        SCOPED_TRACE(secondFirst ? "second half first" : "first half first");
        const uint8_t id = secondFirst ? 0x08 : 0x07;
        auto [first, second] = halves(id, spanningBlocks(secondFirst ? 3 : 2));
        ASSERT_EQ(first.size(), 20u);
        const uint8_t before = unit->linkCount;
        decode(secondFirst ? second : first);
        EXPECT_EQ(unit->linkCount, before); // one half alone is not parsed
        decode(secondFirst ? first : second);
        EXPECT_EQ(unit->linkCount, before + 1); // a summary answer: parsed once
        EXPECT_EQ(reported(unit, UnitItem::FlashCount), (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(reported(unit, UnitItem::Group),
                  (Bytes{static_cast<uint8_t>(secondFirst ? 3 : 2)}));
        EXPECT_EQ(module->halfFrameJoin.frame()[0], 0);
        // A half of the parsed pair again waits for a new partner.
        decode(second);
        EXPECT_EQ(unit->linkCount, before + 1);
        decode(first);
        EXPECT_EQ(unit->linkCount, before + 2);
    }
}

TEST_F(RoadHalfFrames, AnEarlierPairLeavesNothingInALaterShorterOne) {
    auto [first1, second1] = halves(0x01, spanningBlocks(3));
    decode(first1);
    decode(second1);
    ASSERT_EQ(reported(unit, UnitItem::Group), (Bytes{3}));
    // A pair whose second half is short: the group block of the earlier second half must not
    // come back.
    auto [first2, second2] =
        halves(0x02, {codeOf(UnitItem::Audio), P(0), codeOf(UnitItem::ChargeMode), P(0),
                      codeOf(UnitItem::Group), P(2), codeOf(UnitItem::AutoOff), P(0), 0x00, 0x00,
                      0x00, 0x00, 0x00, 0x00});
    second2 = {0x20, 0x02, codeOf(UnitItem::ModLampPercentage)}; // a command as its last byte
    const uint8_t before = unit->linkCount;
    decode(second2);
    decode(first2);
    EXPECT_EQ(unit->linkCount, before + 1);
    EXPECT_EQ(reported(unit, UnitItem::Group), (Bytes{2}));
    EXPECT_EQ(reported(unit, UnitItem::ModLampPercentage), (Bytes{50})); // from the first pair
}

TEST_F(RoadHalfFrames, AHalfOfAnotherIdWaits) {
    auto [first, second] = halves(0x07, spanningBlocks(2));
    const uint8_t before = unit->linkCount;
    decode(first);
    decode({0x20, 0x06, 0x00});
    EXPECT_EQ(unit->linkCount, before);
    decode(second);
    EXPECT_EQ(unit->linkCount, before + 1);
}

// ---- Second-generation command blocks ----

struct BlockCase {
    const char* name;
    Bytes blocks;
    uint64_t item;
    Bytes value; // empty: the item stays unset
};

TEST_F(RoadParser, CommandBlocksStoreTheirValues) {
    Bytes friendlyAB = {codeOf(UnitItem::FriendlyName), 'A', 'B'};
    friendlyAB.insert(friendlyAB.end(), 14, 0xFF);
    Bytes friendlySpace = {codeOf(UnitItem::FriendlyName), 'A', 0xFF, 'B'};
    friendlySpace.insert(friendlySpace.end(), 13, 0x00);
    Bytes eeprom = {codeOf(UnitItem::EepromWrite), kNameOffset, 'X', 'Y', 0xFF};
    Bytes nameAB = {'A', 'B'};
    nameAB.insert(nameAB.end(), 14, 0);
    Bytes nameSpace = {'A', ' ', 'B'};
    nameSpace.insert(nameSpace.end(), 13, 0);
    Bytes nameXY = {'X', 'Y'};
    nameXY.insert(nameXY.end(), 14, 0);
    const BlockCase cases[] = {
        {"group 0 clamps to 1", {codeOf(5), 0x80}, UnitItem::Group, {1}},
        {"group 9 clamps to 4", {codeOf(5), 0x89}, UnitItem::Group, {4}},
        {"group 2", {codeOf(5), 0x82}, UnitItem::Group, {2}},
        {"radio status bit 7", {codeOf(12), 0x80}, UnitItem::RadioStatus, {0, 0, 1}},
        {"radio status clear", {codeOf(12), 0x7F}, UnitItem::RadioStatus, {0, 0, 0}},
        {"name trailing filler", friendlyAB, UnitItem::FriendlyName, nameAB},
        {"name inner filler", friendlySpace, UnitItem::FriendlyName, nameSpace},
        {"name by eeprom, missing bytes 0", eeprom, UnitItem::FriendlyName, nameXY},
        {"flash power one byte", {codeOf(3), P(55)}, UnitItem::FlashPower, {55, 0, 0}},
        {"mod lamp clamped", {codeOf(7), P(10), P(90)}, UnitItem::ModLampPower, {20, 80}},
        {"mod lamp one byte unclamped", {codeOf(7), P(10)}, UnitItem::ModLampPower, {10, 0}},
        {"head status six",
         {codeOf(6), P(1), P(2), P(3), P(4), P(5), P(6), P(7)},
         UnitItem::HeadStatus,
         {1, 2, 3, 4, 5, 6}},
        {"head status one byte left", {codeOf(6), P(1)}, UnitItem::HeadStatus, {}},
        {"photocell second mode", {codeOf(10), P(2)}, UnitItem::Photocell, {1, 1}},
        {"photocell on", {codeOf(10), P(7)}, UnitItem::Photocell, {1, 0}},
        {"photocell off", {codeOf(10), P(4)}, UnitItem::Photocell, {0, 0}},
        {"standby with its second byte", {codeOf(11), P(3), P(9)}, UnitItem::Standby, {1, 9}},
        {"standby with further bytes", {codeOf(11), P(1), P(5), P(9)}, UnitItem::Standby, {1, 9}},
        {"old standby", {codeOf(16), P(0), P(0), P(0), P(6)}, UnitItem::Standby, {1, 0}},
        {"old standby auto-off",
         {codeOf(16), P(0), P(0), P(0), P(4)},
         UnitItem::AutoOff,
         {1, 0, 0}},
        {"old standby short", {codeOf(16), P(0), P(0), P(6)}, UnitItem::Standby, {}},
        {"flash count", {codeOf(13), P(1), P(2), P(3), 0x04}, UnitItem::FlashCount, {1, 2, 3, 4}},
        {"flash count short", {codeOf(13), P(1), P(2), P(3)}, UnitItem::FlashCount, {}},
        {"flash mode",
         {codeOf(2), 0x91, 0x83, 0x84, 0x85, 0x06, 0x87, 0x08, 0x89, 0x8A, 0x0B},
         UnitItem::FlashMode,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"flash mode short",
         {codeOf(2), 0x91, 0x83, 0x84, 0x85, 0x06, 0x87, 0x08, 0x89, 0x8A},
         UnitItem::FlashMode,
         {}},
        {"unknown command skipped", {0x7E, codeOf(0), P(1)}, UnitItem::Audio, {1}},
        {"radio info skips its byte", {codeOf(17), codeOf(0), P(1)}, UnitItem::Audio, {}},
        {"eeprom without offset is no name",
         {codeOf(20), 'Q', codeOf(8), P(7)},
         UnitItem::ModLampPercentage,
         {7}},
    };
    uint8_t next = 0xB0;
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh unit for every case, so an unset item shows that nothing was stored.
        const Bytes address = {0xB0, 0x00, next++};
        SdkFlashUnit* fresh = discover(address, kSecondGenProduct);
        ASSERT_NE(fresh, nullptr);
        const Bytes frame = report(address, c.blocks);
        auto* bytes = new uint8_t[frame.size()];
        std::copy(frame.begin(), frame.end(), bytes);
        module->decodeAnswer(frame.size(), bytes);
        delete[] bytes;
        if (c.value.empty()) {
            EXPECT_TRUE(unset(fresh, c.item));
        } else {
            EXPECT_EQ(reported(fresh, c.item), c.value);
        }
    }
}

TEST_F(RoadParser, ChangedBlockCodesTakeEffectAtTheNextReport) {
    const Bytes address = {0xB1, 0x00, 0x01};
    SdkFlashUnit* unit = discover(address, kSecondGenProduct);
    ASSERT_NE(unit, nullptr);
    decode(report(address, {codeOf(UnitItem::Group), P(2)}));
    ASSERT_EQ(reported(unit, UnitItem::Group), (Bytes{2}));
    // The host gives the group a new code through the export: the old code means nothing now.
    const uint64_t sdk = context->sdkHandle;
    kvIotSdk_set(sdk, UnitItem::Group, 0x70);
    decode(report(address, {codeOf(UnitItem::Group), P(3)}));
    EXPECT_EQ(reported(unit, UnitItem::Group), (Bytes{2}));
    decode(report(address, {0x70, P(3)}));
    EXPECT_EQ(reported(unit, UnitItem::Group), (Bytes{3}));
    // A code that two options share belongs to the block listed first (group before the
    // lamp percentage).
    module->setFlag(UnitItem::ModLampPercentage, 0x70);
    decode(report(address, {0x70, P(4)}));
    EXPECT_EQ(reported(unit, UnitItem::Group), (Bytes{4}));
    EXPECT_TRUE(unset(unit, UnitItem::ModLampPercentage));
}

TEST_F(RoadParser, ThreeByteFlashPower) {
    // Family 5 with both outlets on: the outlet powers are combined and the total leads.
    SdkFlashUnit* both = discover({0xC0, 0, 1}, kFamily5Product);
    decode(report({0xC0, 0, 1}, {codeOf(6), P(3), P(3), codeOf(3), P(1), P(60), P(50)}));
    EXPECT_EQ(reported(both, UnitItem::FlashPower), (Bytes{66, 60, 50}));
    // Family 2: the outlet bytes follow from the total (distribution 2, both outlets on).
    SdkFlashUnit* split = discover({0xC0, 0, 2}, kFamily2Product);
    decode(report({0xC0, 0, 2}, {codeOf(6), P(0), P(3), codeOf(3), P(60), P(0), P(0)}));
    EXPECT_EQ(reported(split, UnitItem::FlashPower), (Bytes{60, 54, 44}));
    // Two bytes: neither rule applies.
    decode(report({0xC0, 0, 2}, {codeOf(3), P(60), P(7)}));
    EXPECT_EQ(reported(split, UnitItem::FlashPower), (Bytes{60, 7, 0}));
}

TEST_F(RoadParser, TheFriendlyNameLeavesThePeriodicReads) {
    SdkFlashUnit* unit = discover(kAddress, kSecondGenProduct);
    Task* nameRead = unit->updateTasks[UnitItem::FriendlyName];
    auto inSequence = [&] {
        return std::find(unit->updateSequence.begin(), unit->updateSequence.end(), nameRead) !=
               unit->updateSequence.end();
    };
    ASSERT_TRUE(inSequence());
    Bytes blocks = {codeOf(UnitItem::FriendlyName), 'N'};
    decode(report(kAddress, blocks));
    EXPECT_FALSE(inSequence());
}

// ---- Exchange completion ----

struct RoadExchange : RoadParser {
    SdkFlashUnit* unit = nullptr;
    SdkFlashUnit* other = nullptr;
    void SetUp() override {
        RoadParser::SetUp();
        unit = discover(kAddress, kSecondGenProduct);
        other = discover({0xB1, 0xB2, 0xB3}, kFamily4Product);
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(other, nullptr);
    }
    // Opens the query of the item, as the receive visitor does before it asks.
    TimePoint query(SdkFlashUnit* queried, uint64_t item) {
        worker->beginReceive(queried, queried->updateTasks[item]);
        return worker->exchange.lastExchange();
    }
};

TEST_F(RoadExchange, TheAnswerFreesTheLineTwentyMillisecondsAfterIt) {
    const TimePoint asked = query(unit, UnitItem::FlashPower);
    EXPECT_EQ(lineFree(), asked + millis(200)); // unanswered, the query holds 200 ms
    decode(report(kAddress, {codeOf(UnitItem::FlashPower), P(40)}));
    EXPECT_EQ(worker->exchange.exchangeClosed(), 1u);
    EXPECT_EQ(worker->exchange.hold(), millis(20));
    EXPECT_GE(worker->exchange.lastExchange(), asked);
    EXPECT_EQ(link->listens, 0);
}

TEST_F(RoadExchange, ReportsThatDoNotAnswerKeepTheQueryOpen) {
    const TimePoint asked = query(unit, UnitItem::FlashPower);
    // Another unit, and another item of the queried unit: the hold is not shortened.
    decode(report({0xB1, 0xB2, 0xB3}, {codeOf(UnitItem::FlashPower), P(40)}));
    decode(report(kAddress, {codeOf(UnitItem::Group), P(2)}));
    EXPECT_EQ(worker->exchange.exchangeClosed(), 0u);
    EXPECT_EQ(lineFree(), asked + millis(200));
    EXPECT_EQ(link->listens, 2); // the transport listens again for the answer
}

TEST_F(RoadExchange, SummaryAnswers) {
    struct Case {
        const char* name;
        bool family4;
        Bytes blocks;
        bool closes;
    } cases[] = {
        {"two blocks", false, {codeOf(5), P(1), codeOf(0), P(1)}, true},
        {"one block", false, {codeOf(5), P(1)}, false},
        {"trailing command is not counted", false, {codeOf(5), P(1), codeOf(0)}, false},
        {"family 4 percentage alone", true, {codeOf(8), P(30)}, true},
        {"percentage alone, other family", false, {codeOf(8), P(30)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdkFlashUnit* target = c.family4 ? other : unit;
        const Bytes address = c.family4 ? Bytes{0xB1, 0xB2, 0xB3} : kAddress;
        query(target, UnitItem::Summary);
        const uint8_t answers = target->linkCount;
        decode(report(address, c.blocks));
        EXPECT_EQ(worker->exchange.exchangeClosed(), c.closes ? 1u : 0u);
        EXPECT_EQ(target->summaryPending, c.closes ? 0u : 1u);
        EXPECT_EQ(target->linkCount, c.closes ? answers + 1 : answers);
    }
}

TEST_F(RoadExchange, ALastCommandWithoutItsValueStillAnswers) {
    query(unit, UnitItem::HeadStatus);
    decode(report(kAddress, {codeOf(UnitItem::HeadStatus), P(1)}));
    EXPECT_TRUE(unset(unit, UnitItem::HeadStatus));
    EXPECT_EQ(worker->exchange.exchangeClosed(), 1u);
}

TEST_F(RoadExchange, AReportWithNothingAwaitedClosesNothingAndListens) {
    worker->holdLine(millis(1000));
    const TimePoint end = lineFree();
    decode(report(kAddress, {codeOf(UnitItem::Group), P(2)}));
    EXPECT_EQ(lineFree(), end); // the hold already ends later than 20 ms from now
    EXPECT_EQ(link->listens, 1);
    worker->holdLine(millis(0));
    decode(report(kAddress, {codeOf(UnitItem::Group), P(2)}));
    EXPECT_EQ(worker->exchange.hold(), millis(20));
    EXPECT_EQ(link->listens, 2);
}

} // namespace
} // namespace iotSdk::roadTest
