// Units made from scan answers, radio ids of first-generation units and their letter reports.
#include <algorithm>

#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/base/TaskInit.h"
#include "sdk/protocol/TarvexProtocol0.h"
#include "support/RoadFixture.h"

namespace iotSdk::roadTest {
namespace {

const Bytes kAddress = {0xA0, 0xA1, 0xA2};

bool hasList(QueuePeriodic& queue, std::vector<Task*>* list) {
    return std::find(queue.lists.begin(), queue.lists.end(), list) != queue.lists.end();
}

std::vector<Task*> backgroundTasks(SdkRxTxThread* worker) {
    std::lock_guard<std::mutex> lock(worker->backgroundQueue.mutex);
    return {worker->backgroundQueue.items.begin(), worker->backgroundQueue.items.end()};
}

struct RoadUnits : RoadFixture {};

TEST_F(RoadUnits, AScanAnswerMakesAUnitAndTellsTheHost) {
    worker->startScan();
    SdkFlashUnit* unit = discover(kAddress, kSecondGenProduct);
    ASSERT_NE(unit, nullptr);
    EXPECT_NE(SdkHandleRegistry::instance().unit(handleOf(unit), context), nullptr);
    const uint8_t expected[][2] = {
        {23, 0xA0}, {24, 0xA1}, {25, 0xA2}, {26, 0}, {27, 50}, {28, 0}, {33, 10},
        {34, 70},   {35, 20},   {36, 80},   {37, 1}, {38, 2},  {39, 1}, {44, LinkState::Ready}};
    for (const auto& [attribute, value] : expected) {
        EXPECT_EQ(unit->getFlag(attribute), value) << "attribute " << int(attribute);
    }
    const int64_t handle = handleOf(unit);
    EXPECT_EQ(messagesOf(HostEvent::UnitFoundType),
              (std::vector<HostMessage>{{6, 0, handle, 0, 0, handle}}));
    // Its periodic reads follow the first scan list; its first reads and the first contact
    // wait in the background queue.
    ASSERT_TRUE(hasList(worker->periodicQueue, &unit->updateSequence));
    const auto& lists = worker->periodicQueue.lists;
    const auto after = std::find(lists.begin(), lists.end(), &worker->scanLists[0]);
    ASSERT_NE(after, lists.end());
    EXPECT_EQ(*(after + 1), &unit->updateSequence);
    EXPECT_EQ(backgroundTasks(worker),
              (std::vector<Task*>{unit->updateTasks[UnitItem::Group],
                                  unit->updateTasks[UnitItem::FriendlyName], unit->initTask}));
    // The unit is paced from its creation without a random part.
    EXPECT_EQ(unit->readGap, millis(80));
    EXPECT_EQ(unit->writeGap, millis(80));
    // The same answer again makes no second unit.
    decode(scanAnswer(kAddress, kSecondGenProduct));
    EXPECT_EQ(worker->unitsByAddress.size(), 1u);
    EXPECT_EQ(messagesOf(HostEvent::UnitFoundType).size(), 1u);
}

TEST_F(RoadUnits, AChannelBUnitFollowsTheSecondScanList) {
    worker->startScan();
    SdkFlashUnit* unit = discover(kAddress, kChannelBProduct);
    ASSERT_NE(unit, nullptr);
    const auto& lists = worker->periodicQueue.lists;
    const auto after = std::find(lists.begin(), lists.end(), &worker->scanLists[1]);
    ASSERT_NE(after, lists.end());
    EXPECT_EQ(*(after + 1), &unit->updateSequence);
}

TEST_F(RoadUnits, ScanAnswersThatMakeNoUnit) {
    Bytes shortAnswer = scanAnswer(kAddress, kSecondGenProduct);
    shortAnswer.pop_back(); // no firmware minor
    const Bytes cases[] = {
        shortAnswer, scanAnswer({0, 0, 0}, kSecondGenProduct),
        scanAnswer(kAddress, 99),                          // no product record
        report(kAddress, {codeOf(UnitItem::Group), P(1)}), // no scan command
    };
    worker->holdLine(millis(10000));
    for (const Bytes& frame : cases) {
        auto* bytes = new uint8_t[frame.size()];
        std::copy(frame.begin(), frame.end(), bytes);
        module->decodeAnswer(frame.size(), bytes);
        delete[] bytes;
    }
    EXPECT_TRUE(worker->unitsByAddress.empty());
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_EQ(link->listens, 4); // each is dropped and the transport listens again
}

TEST_F(RoadUnits, AUnitWithoutNameOrGroupGetsOnlyItsFirstContact) {
    SdkFlashUnit* unit = discover(kAddress, kNoItemsProduct);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(backgroundTasks(worker), (std::vector<Task*>{unit->initTask}));
}

// ---- Radio ids ----

TEST(RoadRadioIds, FirstGenerationAddresses) {
    SdkContext context;
    TarvexProtocol0 protocol(&context);
    for (int byte = 0; byte < 256; ++byte) {
        const bool expected = (byte >= 0x80 && byte <= 0xC0) || byte == 0xD0 || byte == 0xE0 ||
                              byte == 0xF0 || byte == 0xFF;
        EXPECT_EQ(protocol.isFirstGenAddress(static_cast<uint8_t>(byte)), expected) << byte;
    }
    EXPECT_EQ(protocol.idFromAddress(0x85), 5);
    EXPECT_EQ(protocol.idFromAddress(0x05), 0x85);
}

TEST(RoadRadioIds, AllocatesOnlyIdsOneToSixtyThree) {
    SdkContext context;
    TarvexProtocol0 protocol(&context);
    auto* someone = reinterpret_cast<SdkFlashUnit*>(&context); // only a key is needed
    context.unitsById[1] = someone;
    context.unitsById[5] = someone;
    struct Case {
        uint8_t preferred;
        uint8_t id;
    } cases[] = {{7, 7}, {5, 2}, {0, 2}, {63, 63}, {64, 2}, {0x79, 2}, {127, 2}};
    for (const Case& c : cases) {
        uint8_t id = 0xEE;
        EXPECT_EQ(protocol.allocateId(c.preferred, &id), StatusOk) << int(c.preferred);
        EXPECT_EQ(id, c.id) << int(c.preferred);
    }
    for (uint8_t id = 1; id <= 63; ++id) {
        context.unitsById[id] = someone;
    }
    uint8_t id = 0xEE;
    EXPECT_EQ(protocol.allocateId(9, &id), StatusNoFreeRadioId);
    EXPECT_EQ(id, 0);
}

struct RoadFirstGen : RoadFixture {
    SdkFlashUnit* unit = nullptr;
    void SetUp() override {
        RoadFixture::SetUp();
        unit = discover(kAddress, kFirstGenProduct, 0x0A); // asks for id 5
        ASSERT_NE(unit, nullptr);
    }
    // A letter report of the unit with radio id 5.
    void letters(const Bytes& blocks) {
        Bytes frame = {0x55, 0x66, 0x85};
        frame.insert(frame.end(), blocks.begin(), blocks.end());
        auto* bytes = new uint8_t[frame.size()];
        std::copy(frame.begin(), frame.end(), bytes);
        module->decodeAnswer(frame.size(), bytes);
        delete[] bytes;
    }
};

TEST_F(RoadFirstGen, RadioIdsOfNewUnits) {
    EXPECT_EQ(unit->getFlag(UnitAttribute::RadioId), 5);
    EXPECT_EQ(unit->getFlag(UnitAttribute::LinkState), LinkState::Ready);
    EXPECT_EQ(context->unitsById.at(5), unit);
    // Only the group is read first: a first-generation unit has no name read.
    EXPECT_EQ(backgroundTasks(worker),
              (std::vector<Task*>{unit->updateTasks[UnitItem::Group], unit->initTask}));

    struct Case {
        uint8_t idByte;
        uint8_t id;
    } cases[] = {
        {0x0A, 1}, // 5 is taken: the lowest free id
        {0x80, 2}, // 64 lies outside 1-63
        {0xF2, 3}, // 121 would make the second-generation marker 0xF9
        {0x00, 4}, // no preference
    };
    uint8_t last = 0xB0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.idByte));
        worker->reset();
        context->unitsById[5] = unit;
        for (uint8_t id = 1; id < c.id; ++id) {
            context->unitsById[id] = unit;
        }
        SdkFlashUnit* made = discover({0xB0, 0, last++}, kFirstGenProduct, c.idByte);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getFlag(UnitAttribute::RadioId), c.id);
        EXPECT_EQ(made->getFlag(UnitAttribute::LinkState), LinkState::AddressPending);
        // Its link is being set up: the line is held for the next answers.
        EXPECT_EQ(worker->exchange.exchangeClosed(), 1u);
        EXPECT_EQ(worker->exchange.hold(), millis(250));
    }
}

TEST_F(RoadFirstGen, NoFreeRadioId) {
    for (uint8_t id = 1; id <= 63; ++id) {
        context->unitsById[id] = unit;
    }
    ui->messages.clear();
    SdkFlashUnit* made = discover({0xB0, 0, 1}, kFirstGenProduct, 0x0A);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getFlag(UnitAttribute::LinkState), LinkState::NoFreeRadioId);
    EXPECT_EQ(made->getFlag(UnitAttribute::RadioId), 0);
    EXPECT_FALSE(hasList(worker->periodicQueue, &made->updateSequence));
    const auto queued = backgroundTasks(worker);
    EXPECT_EQ(queued.back(), made->initTask);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), made->updateTasks[UnitItem::Group]), 0);
    EXPECT_EQ(messagesOf(HostEvent::UnitFoundType).size(), 1u);
}

TEST_F(RoadFirstGen, AScanAnswerWithTheAssignedIdMakesTheLinkReady) {
    unit->setFlag(UnitAttribute::LinkState, LinkState::RestartPending);
    unit->setFlag(UnitAttribute::RadioId, 9);
    decode(scanAnswer(kAddress, kFirstGenProduct, 0x0A)); // still id 5
    EXPECT_EQ(unit->getFlag(UnitAttribute::LinkState), LinkState::RestartPending);
    EXPECT_EQ(worker->exchange.hold(), millis(250));
    decode(scanAnswer(kAddress, kFirstGenProduct, 0x12)); // id 9
    EXPECT_EQ(unit->getFlag(UnitAttribute::LinkState), LinkState::Ready);
}

struct LetterCase {
    const char* name;
    Bytes blocks;
    uint64_t item;
    Bytes value; // empty: unset
};

TEST_F(RoadFirstGen, LetterReports) {
    const LetterCase cases[] = {
        {"flash count", {'f', 0x05, 0x0A, 0xC9}, UnitItem::FlashCount, {4, 9, 0, 2}},
        {"flash count of zero", {'f', 0x01, 0x01, 0x00}, UnitItem::FlashCount, {0, 0, 0xFF, 0xFF}},
        {"flash count short", {'f', 0x05, 0x0A}, UnitItem::FlashCount, {}},
        {"head status", {'H', 0x06}, UnitItem::HeadStatus, {3, 3, 0, 0, 0, 0}},
        {"second head byte", {'H', 0x04, 'h', 0x0A}, UnitItem::HeadStatus, {2, 5, 0, 0, 0, 0}},
        {"mod lamp power", {'M', 0x33}, UnitItem::ModLampPower, {0x33, 0}},
        {"mod lamp without its argument", {'M'}, UnitItem::ModLampPower, {}},
        {"flash power", {'P', 0x37}, UnitItem::FlashPower, {0x37, 0, 0}},
        {"name from pairs",
         {'S', 0x04, 0x01, 0x04, 0x02, 0x07},
         UnitItem::FriendlyName,
         {'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"skipped letters",
         {'F', 'P', 'I', 0x00, 'p', 'M', 'M', 'M', 't', 'M', 'M', 0x21},
         UnitItem::ModLampPower,
         {0x21, 0}},
        {"standby", {'Y', 0x06}, UnitItem::Standby, {1, 0}},
        {"auto-off", {'Y', 0x06}, UnitItem::AutoOff, {1, 0, 0}},
    };
    uint8_t next = 0;
    for (const LetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh unit with id 5 for every case.
        context->unitsById.erase(5);
        unit = discover({0xD0, 0, next++}, kFirstGenProduct, 0x0A);
        ASSERT_NE(unit, nullptr);
        letters(c.blocks);
        if (c.value.empty()) {
            EXPECT_TRUE(unset(unit, c.item));
        } else {
            EXPECT_EQ(reported(unit, c.item), c.value);
        }
    }
}

TEST_F(RoadFirstGen, TheXStatusByte) {
    letters({'X', 0x2A}); // bits 2, 8 and 32, not in standby
    EXPECT_EQ(reported(unit, UnitItem::Photocell), (Bytes{1, 0}));
    EXPECT_EQ(reported(unit, UnitItem::Audio), (Bytes{0}));
    EXPECT_EQ(reported(unit, UnitItem::ModLampStatus), (Bytes{3, 0}));
    EXPECT_EQ(reported(unit, UnitItem::ChargeMode), (Bytes{1}));
    letters({'X', 0x11});
    EXPECT_EQ(reported(unit, UnitItem::ModLampStatus), (Bytes{1, 0}));
    EXPECT_EQ(reported(unit, UnitItem::ChargeMode), (Bytes{0}));
    letters({'X', 0x01});
    EXPECT_EQ(reported(unit, UnitItem::ModLampStatus), (Bytes{0, 0})); // 1 AND 0x7E
    // In standby only the charge mode follows the byte.
    letters({'Y', 0x03, 'X', 0x2E});
    EXPECT_EQ(reported(unit, UnitItem::Photocell), (Bytes{0, 0}));
    EXPECT_EQ(reported(unit, UnitItem::Audio), (Bytes{0}));
    EXPECT_EQ(reported(unit, UnitItem::ChargeMode), (Bytes{1}));
}

TEST_F(RoadFirstGen, APowerReportMovesAPendingAddressToRestart) {
    const uint8_t states[][2] = {{LinkState::AddressPending, LinkState::RestartPending},
                                 {LinkState::AddressFailed, LinkState::RestartPending},
                                 {LinkState::RestartFailed, LinkState::RestartFailed},
                                 {LinkState::Ready, LinkState::Ready}};
    for (const auto& [before, after] : states) {
        unit->setFlag(UnitAttribute::LinkState, before);
        letters({'P'}); // also without its argument
        EXPECT_EQ(unit->getFlag(UnitAttribute::LinkState), after) << int(before);
    }
}

TEST_F(RoadFirstGen, TheLastCodeIsThatOfTheLastByteTaken) {
    // The summary command of this test protocol is "G", the code a letter report ends with.
    module->setFlag(UnitItem::Summary, 0x47);
    worker->beginReceive(unit, unit->updateTasks[UnitItem::Summary]);
    letters({'P', 0x10, 0x00});
    EXPECT_EQ(worker->exchange.exchangeClosed(), 0u);
    EXPECT_EQ(link->listens, 1);
    letters({'P', 0x10});
    EXPECT_EQ(worker->exchange.exchangeClosed(), 1u);
}

TEST_F(RoadFirstGen, AReportFromAnUnknownIdIsDropped) {
    worker->holdLine(millis(10000));
    decode({0x55, 0x66, 0x86, 'P', 0x22});
    EXPECT_TRUE(unset(unit, UnitItem::FlashPower));
    EXPECT_EQ(link->listens, 1);
}

} // namespace
} // namespace iotSdk::roadTest
