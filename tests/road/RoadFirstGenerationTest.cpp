// First-generation units end to end over the simulated USB bridge: radio ids handed out at
// discovery, the address and restart commands that move a unit to another id, their retries and
// failures, and the host's view of the link state. The worker's turns are driven by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/ItemSize.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/TaskConfig.h"
#include "sdk/base/TaskInit.h"
#include "sdk/base/TaskScan.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/QueuePeriodic.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sim/studio/SimStudio.h"
#include "support/HidReport.h"
#include "support/RecordingChannel.h"
#include "support/StudioSdkFixture.h"

namespace iotSdk {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr uint8_t kToOne = 0xFA;
constexpr uint8_t kRadioTransmit = 0x03;

// A studio unit of product 12 (first generation) with its address and preferred radio id.
std::string unitEntry(uint8_t lastAddressByte, uint8_t radioId, const std::string& extra = "") {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "[unit]\naddress = 0x0C 0x00 0x%02X\nproduct = 12\nradioId = %u\n%s",
                  lastAddressByte, radioId, extra.c_str());
    return text;
}

const char* const kBridge = "channel = 0\n[bridge]\nserial = KVB-0001\nstatus = 1\n";

struct RoadFirstGeneration : testSupport::StudioSdkFixture {
    testSupport::RecordingChannel* ui = nullptr;
    uint8_t encryption = 0;

    void SetUp() override {
        beginSdk(&testSupport::makeRecordingChannel);
        ui = static_cast<testSupport::RecordingChannel*>(context->uiThread);
        idlePause = std::chrono::milliseconds(2);
    }

    // Loads the scenario, then does what a host does: the code table and the products, start,
    // the USB bridge, its selection. pacingScale 0 takes the unit's waits (the pacing gaps and
    // the retry interval) out.
    void start(const std::string& scenario, uint32_t pacingScale) {
        std::string error;
        ASSERT_TRUE(studio.loadScenario(scenario, &error)) << error;
        const sim::SimCodeTable codes = studio.codes();
        testSupport::loadCodeTable(module, codes);
        encryption = codes.option(ModuleOption::KvtxExtraEncryption);
        module->init();
        run(new TaskInit(code(InitStep::ConnectUsbBridge), 0, 0, 0));
        const std::vector<testSupport::HostMessage> messages = ui->taken();
        ASSERT_EQ(messages.size(), 1u);
        run(new TaskScan(code(ScanStep::SelectBridge), 0, 0, messages[0].a));
        // The simulated units answer at once: short waits for answers keep the test quick.
        context->timing.scanWaitMs[0] = context->timing.scanWaitMs[1] = 150;
        context->timing.receiveHoldMs = 60;
        context->timing.pacingScale = pacingScale;
    }

    // Runs turns for a while.
    void turnFor(std::chrono::milliseconds span) {
        const auto end = Clock::now() + span;
        turnUntil([&] { return Clock::now() > end; });
    }

    SdkFlashUnit* unit(uint8_t lastAddressByte) {
        const auto found =
            worker->unitsByAddress.find(SdkWorkerLine::addressKey(0x0C, 0x00, lastAddressByte));
        return found != worker->unitsByAddress.end() ? found->second : nullptr;
    }
    // The link state as the host reads it.
    uint8_t linkState(SdkFlashUnit* u) const {
        return static_cast<uint8_t>(kvIotSdk_get(u->handle, UnitAttribute::LinkState));
    }
    size_t unitsFound() { return worker->unitsByAddress.size(); }

    // A radio frame to a unit by its address, as its USB report.
    Bytes byAddress(uint8_t lastAddressByte, const Bytes& command) const {
        Bytes head = {kRadioTransmit, encryption, kToOne, 0x0C, 0x00, lastAddressByte};
        head.insert(head.end(), command.begin(), command.end());
        return testSupport::hidReport(head);
    }
    Bytes addressFrame(uint8_t lastAddressByte, uint8_t id) const {
        return byAddress(lastAddressByte, {0x61, static_cast<uint8_t>(id * 2 + 1), 0x00});
    }
    Bytes restartFrame(uint8_t lastAddressByte) const {
        return byAddress(lastAddressByte, {0x47, 0x40, 0x00});
    }
    // When each delivered copy of the report went out.
    std::vector<Clock::time_point> sent(const Bytes& report) const {
        std::vector<Clock::time_point> at;
        for (const sim::SimWireRecord& record : studio.outputReports()) {
            if (record.delivered && record.bytes == report) {
                at.push_back(record.at);
            }
        }
        return at;
    }
};

TEST_F(RoadFirstGeneration, AFreeIdIsReadyATakenOneMovesByAddressAndRestart) {
    // Unit 5 asks for id 5 first and gets it; unit 6 asks for it too and is given id 1.
    start(std::string(kBridge) + unitEntry(5, 5, "flashPower = 44\n") + unitEntry(6, 5), 0);
    ASSERT_TRUE(turnUntil([&] { return unitsFound() == 2; }));
    SdkFlashUnit* first = unit(5);
    SdkFlashUnit* moved = unit(6);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(first->getFlag(UnitAttribute::RadioId), 5);
    EXPECT_EQ(linkState(first), LinkState::Ready);
    EXPECT_EQ(moved->getFlag(UnitAttribute::RadioId), 1);

    // The moved unit's states as the host sees them, from its first one on.
    std::vector<uint8_t> states = {linkState(moved)};
    ASSERT_TRUE(turnUntil([&] {
        const uint8_t now = linkState(moved);
        if (now != states.back()) {
            states.push_back(now);
        }
        return now == LinkState::Ready;
    }));
    EXPECT_EQ(states,
              (Bytes{LinkState::AddressPending, LinkState::RestartPending, LinkState::Ready}));
    const sim::SimUnitState studioUnit = studio.unitState(0x0C0006);
    EXPECT_EQ(studioUnit.letterRadioId, 1);
    EXPECT_EQ(studioUnit.radioId, 1);
    // Without the retry interval an address frame may be repeated before the unit's report
    // tells the SDK it was taken; the restart follows them all.
    const auto addressed = sent(addressFrame(6, 1));
    const auto restarted = sent(restartFrame(6));
    ASSERT_FALSE(addressed.empty());
    ASSERT_FALSE(restarted.empty());
    EXPECT_LT(addressed.back(), restarted.front());
    EXPECT_TRUE(sent(addressFrame(5, 5)).empty());

    // Both are read by their letter queries; the unit under id 5 reports its power.
    const Bytes power = {44, 0, 0};
    uint8_t read[3] = {};
    ASSERT_TRUE(turnUntil([&] {
        return kvIotSdk_read(first->handle, UnitItem::FlashPower, 3, read) == 0 &&
               Bytes(read, read + 3) == power;
    }));
    for (uint8_t idByte : {uint8_t{0x85}, uint8_t{0x81}}) {
        EXPECT_FALSE(
            sent(testSupport::hidReport({kRadioTransmit, encryption, idByte, 0x47, 0x01, 0x00}))
                .empty())
            << int(idByte);
    }
}

TEST_F(RoadFirstGeneration, AddressRetriesGoOutTheRetryIntervalApart) {
    // At the SDK's own pacing: the first two address frames to a unit that never takes them.
    start(std::string(kBridge) + unitEntry(5, 5) + unitEntry(7, 5, "takesAddress = no\n"), 1);
    ASSERT_TRUE(turnUntil([&] { return sent(addressFrame(7, 1)).size() >= 2; }, 20));
    const std::vector<Clock::time_point> at = sent(addressFrame(7, 1));
    EXPECT_GE(at[1] - at[0], std::chrono::milliseconds(2500));
    EXPECT_EQ(linkState(unit(7)), LinkState::AddressPending);
}

TEST_F(RoadFirstGeneration, RetriesEndAtTheLimitInTheFailedStates) {
    // Unit 7 never takes its new id; unit 8 takes it and never comes back after its restart.
    start(std::string(kBridge) + unitEntry(5, 5) + unitEntry(7, 5, "takesAddress = no\n") +
              unitEntry(8, 5, "returnsAfterRestart = no\n"),
          0);
    module->setFlag(ModuleOption::SdkMaxRetries, 12);
    ASSERT_TRUE(turnUntil([&] { return unitsFound() == 3; }));
    SdkFlashUnit* deaf = unit(7);
    SdkFlashUnit* away = unit(8);
    ASSERT_EQ(deaf->getFlag(UnitAttribute::RadioId), 1);
    ASSERT_EQ(away->getFlag(UnitAttribute::RadioId), 2);
    ASSERT_TRUE(turnUntil([&] {
        return linkState(deaf) == LinkState::AddressFailed &&
               linkState(away) == LinkState::RestartFailed;
    }));
    // A while longer: the failed units get no more retries.
    turnFor(std::chrono::milliseconds(500));
    EXPECT_EQ(sent(addressFrame(7, 1)).size(), 12u);
    const auto addressed = sent(addressFrame(8, 2));
    const auto restarted = sent(restartFrame(8));
    ASSERT_FALSE(addressed.empty());
    EXPECT_LT(addressed.back(), restarted.front());
    EXPECT_EQ(restarted.size(), 12u);
    EXPECT_TRUE(studio.unitState(0x0C0008).away);
    EXPECT_EQ(linkState(deaf), LinkState::AddressFailed);
    EXPECT_EQ(linkState(away), LinkState::RestartFailed);
    EXPECT_EQ(linkState(unit(5)), LinkState::Ready);
}

TEST_F(RoadFirstGeneration, NoFreeRadioIdLeavesTheUnitUnlinked) {
    // 63 units hold ids 1-63; the 64th asks for a taken one.
    std::string scenario = kBridge;
    for (uint8_t id = 1; id <= 63; ++id) {
        scenario += unitEntry(id, id);
    }
    scenario += unitEntry(64, 7);
    start(scenario, 0);
    ASSERT_TRUE(turnUntil([&] { return unitsFound() == 64; }, 60));
    SdkFlashUnit* last = unit(64);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(linkState(last), LinkState::NoFreeRadioId);
    EXPECT_EQ(kvIotSdk_get(last->handle, UnitAttribute::RadioId), 0);
    EXPECT_EQ(context->unitsById.count(7), 1u);
    EXPECT_NE(context->unitsById.at(7), last);
    const auto lists = worker->periodicQueue.registeredLists();
    const auto listed = [&lists](SdkFlashUnit* u) {
        return std::find(lists.begin(), lists.end(), &u->updateSequence) != lists.end();
    };
    EXPECT_FALSE(listed(last));
    EXPECT_TRUE(listed(unit(7)));
    // It was announced all the same, and nothing goes to it.
    size_t announced = 0;
    for (const testSupport::HostMessage& m : ui->taken()) {
        announced += m.type == HostEvent::UnitFoundType && m.a == handleOf(last) ? 1 : 0;
    }
    EXPECT_EQ(announced, 1u);
    // The host's writes are refused as unsupported, its trigger of the unit does nothing, and a
    // status broadcast asks no rewrite of it: each would go out to radio id 0.
    const uint64_t handle = last->handle;
    const uint8_t value[16] = {1, 1, 1};
    for (uint64_t item :
         {UnitItem::Audio, UnitItem::ChargeMode, UnitItem::FlashPower, UnitItem::ModLampPower,
          UnitItem::ModLampStatus, UnitItem::Photocell, UnitItem::Standby, UnitItem::HeadStatus,
          UnitItem::Group, UnitItem::RadioStatus, UnitItem::AutoOff}) {
        EXPECT_EQ(kvIotSdk_send(handle, item, itemSizeOf(item), value),
                  KV_STATUS_ITEM_NOT_SUPPORTED)
            << item;
    }
    EXPECT_EQ(worker->commandQueue.size(), 0u);
    kvIotSdk_trigger(handle, KV_TRIGGER_UNIT, 0);
    {
        std::lock_guard<TurnLock> turn(worker->turnLock());
        module->broadcastStatusAndRewrite(nullptr, 0);
    }
    const bool rewriteQueued =
        std::any_of(worker->backgroundQueue.items.begin(), worker->backgroundQueue.items.end(),
                    [last](Task* task) { return TaskConfig::unitOf(task) == last; });
    EXPECT_FALSE(rewriteQueued);
    studio.clearRecords();
    turnFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(
        sent(testSupport::hidReport({kRadioTransmit, encryption, 0x80, 0x47, 0x01, 0x00})).empty());
    EXPECT_TRUE(sent(addressFrame(64, 0)).empty());
    for (const sim::SimWireRecord& record : studio.outputReports()) {
        const Bytes& bytes = record.bytes;
        ASSERT_GE(bytes.size(), 7u);
        if (bytes[1] != kRadioTransmit) {
            continue;
        }
        EXPECT_NE(bytes[3], 0x80) << "a frame to radio id 0";
        EXPECT_FALSE(bytes[3] == kToOne && bytes[4] == 0x0C && bytes[5] == 0x00 && bytes[6] == 64)
            << "a frame to the unit without a radio id";
    }
}

} // namespace
} // namespace iotSdk
