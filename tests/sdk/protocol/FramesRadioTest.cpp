// The radio frames to the units, byte for byte, on both links: each preceded by its channel.
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskConfigWrite.h"
#include "sdk/base/TaskScan.h"
#include "sdk/base/TaskTrigger.h"
#include "sdk/model/Slot.h"
#include "support/RoadFixture.h"

namespace iotSdk::roadTest {
namespace {

const Bytes kAddress = {0xA1, 0xA2, 0xA3};
constexpr uint8_t kEnc = RecordingLink::kEncryption;

struct RoadFrames : RoadFixture {
    SdkFlashUnit* unit = nullptr;
    SdkFlashUnit* unitB = nullptr;

    void SetUp() override {
        RoadFixture::SetUp();
        unit = discover(kAddress, kSecondGenProduct);
        unitB = discover({0xB1, 0xB2, 0xB3}, kChannelBProduct);
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(unitB, nullptr);
        link->sent.clear();
    }
    void useBle() {
        releaseSdk();
        makeSdk(1);
        unit = discover(kAddress, kSecondGenProduct);
        link->sent.clear();
    }

    // Every frame sent so far as (kind, bytes), then forgets them.
    std::vector<std::pair<Sent, Bytes>> take() {
        std::vector<std::pair<Sent, Bytes>> out;
        for (const SentFrame& f : link->sent) {
            out.emplace_back(f.kind, f.bytes);
        }
        link->sent.clear();
        return out;
    }
    // The channel command of the active link and the radio frame that follows it.
    std::vector<std::pair<Sent, Bytes>> usbFrame(uint8_t channel, Sent kind, Bytes payload) {
        Bytes radio = {0x00, 0x03, kEnc};
        radio.insert(radio.end(), payload.begin(), payload.end());
        return {{Sent::Control, {0x00, 0x07, channel}}, {kind, radio}};
    }
    std::vector<std::pair<Sent, Bytes>> bleFrame(uint8_t channel, Sent kind, Bytes payload) {
        Bytes radio = {0x04};
        radio.insert(radio.end(), payload.begin(), payload.end());
        return {{Sent::Control, {0x06, channel}}, {kind, radio}};
    }
};

TEST_F(RoadFrames, Broadcasts) {
    TaskScan task(code(ScanStep::BroadcastStatus), 0, 0);
    module->broadcastStatus(&task, 0);
    EXPECT_EQ(take(), usbFrame(48, Sent::Radio, {kToAll, codeOf(12), 0x40}));
    module->broadcastStatus(&task, 1);
    EXPECT_EQ(take(), usbFrame(56, Sent::Radio, {kToAll, codeOf(12), 0x40}));
    module->broadcastScanA(0);
    EXPECT_EQ(take(), usbFrame(48, Sent::RadioListen, {kToAll, codeOf(19), kScanParameterA}));
    module->broadcastScanA(1);
    EXPECT_EQ(take(), usbFrame(56, Sent::RadioListen, {kToAll, codeOf(19), kScanParameterA}));
    module->broadcastScanB(0);
    EXPECT_EQ(take(), usbFrame(48, Sent::RadioListen, {kToAll, codeOf(19), kScanParameterB}));
    module->broadcastScanB(1);
    EXPECT_EQ(take(), usbFrame(56, Sent::RadioListen, {kToAll, codeOf(19), kScanParameterB}));
}

TEST_F(RoadFrames, TheStatusBroadcastPacesItsListAndHoldsTheLine) {
    TaskScan task(code(ScanStep::BroadcastStatus), 1, 0);
    const TimePoint beforeA = unit->pacingStart;
    const TimePoint beforeB = unitB->pacingStart;
    module->broadcastStatus(&task, 1);
    EXPECT_EQ(unit->pacingStart, beforeA);
    EXPECT_GT(unitB->pacingStart, beforeB);
    EXPECT_EQ(worker->exchange.lastExchange(), unitB->pacingStart);
    EXPECT_EQ(worker->exchange.hold(), millis(20));
    EXPECT_EQ(worker->exchange.exchangeClosed(), 1u);
    EXPECT_EQ(worker->exchange.awaitedUnit(), nullptr);
    EXPECT_EQ(worker->exchange.awaitedCommand(), 19);
    module->broadcastStatus(&task, 0);
    EXPECT_GT(unit->pacingStart, beforeA);
}

TEST_F(RoadFrames, TheRewriteAsksEveryLinkedUnitOfTheListForItsRadioStatus) {
    SdkFlashUnit* restarting = discover({0xC1, 0xC2, 0xC3}, kSecondGenProduct);
    restarting->setFlag(UnitAttribute::LinkState, LinkState::RestartPending);
    SdkFlashUnit* failed = discover({0xC4, 0xC5, 0xC6}, kSecondGenProduct);
    failed->setFlag(UnitAttribute::LinkState, LinkState::RestartFailed);
    worker->backgroundQueue.clear();
    TaskScan task(code(ScanStep::BroadcastStatusAndRewrite), 0, 0);
    module->broadcastStatusAndRewrite(&task, 0);
    EXPECT_EQ(take(), usbFrame(48, Sent::Radio, {kToAll, codeOf(12), 0x40}));
    ASSERT_EQ(worker->backgroundQueue.size(), 1u);
    auto* write = static_cast<TaskConfigWrite*>(worker->backgroundQueue.pop());
    EXPECT_EQ(write->type, code(TaskType::ConfigWrite));
    EXPECT_EQ(write->unit(), unit);
    EXPECT_EQ(write->slot, unit->slots[UnitItem::RadioStatus]);
    EXPECT_EQ(write->lockSlot, unit->slots[UnitItem::RadioStatus]->lock);
    EXPECT_EQ(write->validate, 0);
    delete write;
    size_t size = 0;
    const uint8_t* data = nullptr;
    unit->accessor->getRequest(UnitItem::RadioStatus, &size, &data);
    EXPECT_EQ(Bytes(data, data + size), (Bytes{0, 0, 1}));
    unit->accessor->releaseRequest(UnitItem::RadioStatus);
    EXPECT_TRUE(restarting->accessor->isRequestUnset(UnitItem::RadioStatus));
    // List 1 rewrites the channel-B unit only.
    module->broadcastStatusAndRewrite(&task, 1);
    ASSERT_EQ(worker->backgroundQueue.size(), 1u);
    write = static_cast<TaskConfigWrite*>(worker->backgroundQueue.pop());
    EXPECT_EQ(write->unit(), unitB);
    delete write;
}

TEST_F(RoadFrames, WritesCarryTheWriteCodeExceptGroupRadioStatusAndTrigger) {
    const Bytes data = {P(7), P(8)};
    for (uint64_t item = 0; item <= UnitItem::Summary; ++item) {
        SCOPED_TRACE(item);
        EXPECT_EQ(module->writeItem(unit, item, data.size(), data.data()), StatusOk);
        Bytes payload = {kToUnit, 0xA1, 0xA2, 0xA3, codeOf(item)};
        if (item != UnitItem::Group && item != UnitItem::RadioStatus && item != UnitItem::Trigger) {
            payload.push_back(kWriteCode);
        }
        payload.insert(payload.end(), data.begin(), data.end());
        EXPECT_EQ(take(), usbFrame(48, Sent::Radio, payload));
    }
}

TEST_F(RoadFrames, AQueryOnUsbIsOneReportPaddedWithZeros) {
    module->queryItem(unit, UnitItem::FlashPower);
    ASSERT_EQ(link->sent.size(), 2u);
    const SentFrame& frame = link->sent[1];
    EXPECT_EQ(frame.kind, Sent::RadioListen);
    Bytes expected = {0x00, 0x03, kEnc, kToUnit, 0xA1, 0xA2, 0xA3, codeOf(3), kFiller};
    expected.resize(SdkTarvexBuffer::kCapacity, 0x00);
    EXPECT_EQ(frame.wholeBuffer, expected);
}

TEST_F(RoadFrames, ChannelBUnitsExceptForTheirNameFrames) {
    const Bytes name = {'N', 'a'};
    module->writeItem(unitB, UnitItem::Group, 1, name.data());
    module->queryItem(unitB, UnitItem::Group);
    module->writeFriendlyName(unitB, UnitItem::FriendlyName, name.size(), name.data());
    module->queryFriendlyName(unitB, UnitItem::FriendlyName);
    const auto frames = take();
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[0].second, (Bytes{0x00, 0x07, 56}));
    EXPECT_EQ(frames[2].second, (Bytes{0x00, 0x07, 56}));
    EXPECT_EQ(frames[4].second, (Bytes{0x00, 0x07, 48}));
    EXPECT_EQ(frames[5], (std::pair<Sent, Bytes>{Sent::Radio,
                                                 {0x00, 0x03, kEnc, kToUnit, 0xB1, 0xB2, 0xB3,
                                                  codeOf(20), kWriteCode, kNameOffset, 'N', 'a'}}));
    EXPECT_EQ(frames[6].second, (Bytes{0x00, 0x07, 48}));
    EXPECT_EQ(frames[7], (std::pair<Sent, Bytes>{Sent::RadioListen,
                                                 {0x00, 0x03, kEnc, kToUnit, 0xB1, 0xB2, 0xB3,
                                                  codeOf(19), kNameParam, kNameOffset}}));
}

TEST_F(RoadFrames, PlainUnitFramesAndFirstGenerationFrames) {
    const Bytes address = {0x61, 0x0B, 0x00}; // radio id 5
    module->sendToUnit(unit, UnitItem::Address, address.size(), address.data());
    EXPECT_EQ(take(), usbFrame(48, Sent::Radio, {kToUnit, 0xA1, 0xA2, 0xA3, 0x61, 0x0B, 0x00}));
    unitB->setFlag(UnitAttribute::RadioId, 5);
    module->sendFirstGenCommand(unitB, UnitItem::Summary, 1);
    EXPECT_EQ(take(), usbFrame(48, Sent::RadioListen, {0x85, 0x47, 0x01, 0x00}));
    const Bytes letter = {'P', 55};
    EXPECT_EQ(module->sendToFirstGenUnit(unitB, UnitItem::FlashPower, letter.size(), letter.data()),
              StatusOk);
    EXPECT_EQ(take(), usbFrame(48, Sent::Radio, {0x85, 'P', 55, 0x00}));
}

TEST_F(RoadFrames, TransportResultsAndRefusals) {
    const uint8_t value = P(1);
    link->result = StatusWriteFailed;
    EXPECT_EQ(module->sendItem(unit, UnitItem::Audio, 1, &value), StatusWriteFailed);
    EXPECT_EQ(module->writeFriendlyName(unit, 4, 1, &value), StatusWriteFailed);
    EXPECT_EQ(module->sendToFirstGenUnit(unit, 0, 1, &value), StatusWriteFailed);
    take();
    unit->setFlag(UnitItem::Audio, 0);
    EXPECT_EQ(module->sendItem(unit, UnitItem::Audio, 1, &value), StatusItemNotSupported);
    EXPECT_EQ(module->sendItem(nullptr, UnitItem::Audio, 1, &value), StatusNullHandle);
    EXPECT_TRUE(take().empty());
    // Without a transport for the active link nothing is built.
    module->interfaces[0] = nullptr;
    EXPECT_EQ(module->writeItem(unit, UnitItem::Group, 1, &value), StatusTransportNotOpen);
    module->queryItem(unit, UnitItem::Group);
    module->interfaces[0] = link;
    EXPECT_TRUE(take().empty());
}

TEST_F(RoadFrames, ATriggerOfOneUnitOnBle) {
    useBle();
    module->setFlag(ModuleOption::KvtxDirectionToSingleUnit, 0x00);
    Task* trigger = new TaskTrigger(0, 0, 0, handleOf(unit));
    handler->handleTrigger(trigger);
    EXPECT_EQ(take(), bleFrame(48, Sent::Radio, {0x00, 0xA1, 0xA2, 0xA3, codeOf(15), 0x00}));
}

} // namespace
} // namespace iotSdk::roadTest
