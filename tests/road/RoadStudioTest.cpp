// The radio road end to end over the simulated USB bridge of the default studio: the bridge is
// connected and selected, the periodic broadcasts go out, the units that answer the scan are
// made and read, and a write reaches its unit. The worker's turns are driven by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/TaskInit.h"
#include "sdk/base/TaskScan.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/SdkBridgeDevice.h"
#include "sim/studio/SimStudio.h"
#include "support/HidReport.h"
#include "support/RecordingChannel.h"
#include "support/StudioSdkFixture.h"

namespace iotSdk {
namespace {

using Bytes = std::vector<uint8_t>;

using Message = testSupport::HostMessage;

// The 65-byte output report of a bridge command and its payload.
Bytes report(const Bytes& head) { return testSupport::hidReport(head); }

struct RoadStudio : testSupport::StudioSdkFixture {
    testSupport::RecordingChannel* ui = nullptr;
    uint8_t codeOf[31] = {};

    void SetUp() override {
        studio.reset();
        beginSdk(&testSupport::makeRecordingChannel);
        ui = static_cast<testSupport::RecordingChannel*>(context->uiThread);
        // What a host loads: the code table and the products.
        const sim::SimCodeTable codes = studio.codes();
        for (int32_t i = 0; i < sim::SimCodeTable::kOptionCount; ++i) {
            codeOf[i] = codes.option(i);
        }
        testSupport::loadCodeTable(module, codes, true);
        module->init();
    }

    std::vector<Message> messagesOf(int32_t type, int32_t subtype) const {
        return ui->of(type, subtype);
    }
    std::vector<Message> unitsFound() const {
        return messagesOf(HostEvent::UnitFoundType, HostEvent::UnitFoundSubtype);
    }
    std::vector<Bytes> delivered() const {
        std::vector<Bytes> out;
        for (const sim::SimWireRecord& record : studio.outputReports()) {
            if (record.delivered) {
                out.push_back(record.bytes);
            }
        }
        return out;
    }
    // Whether the reports hold the channel command immediately followed by the frame.
    bool sentOn(uint8_t channel, const Bytes& frame) const {
        const std::vector<Bytes> reports = delivered();
        const Bytes channelReport = report({0x07, channel});
        for (size_t i = 1; i < reports.size(); ++i) {
            if (reports[i] == frame && reports[i - 1] == channelReport) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(RoadStudio, FromTheBridgeToTheUnitsAndAWrite) {
    run(new TaskInit(code(InitStep::ConnectUsbBridge), 0, 0, 0));
    ASSERT_EQ(ui->messages.size(), 1u);
    const Message available = ui->messages[0];
    EXPECT_EQ(available.type, 6);
    EXPECT_EQ(available.subtype, 5);
    EXPECT_EQ(available.b, kLinkTypeUsb);
    ASSERT_NE(available.a, 0);

    run(new TaskScan(code(ScanStep::SelectBridge), 0, 0, available.a));
    ASSERT_EQ(ui->messages.size(), 2u);
    EXPECT_EQ(ui->messages[1].type, HostEvent::ScanningType);
    EXPECT_EQ(ui->messages[1].subtype, HostEvent::ScanningSubtype);

    const uint8_t toAll = 0xF7;
    const Bytes scanA = report({0x03, codeOf[28], toAll, codeOf[19], 0x00});
    // The simulated units answer at once: a shorter wait for scan answers keeps the test quick.
    context->timing.scanWaitMs[0] = context->timing.scanWaitMs[1] = 400;
    ASSERT_TRUE(turnUntil([&] { return unitsFound().size() == 4 && sentOn(56, scanA); }));
    // The bridge's answers to the set-up and the status poll were parsed on the way.
    const uint8_t identity[4] = {0x01, 0x03, 0x00, 0x07};
    for (uint64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(module->getFlag(ModuleOption::SdkBridgeIdentity + i), identity[i]) << i;
    }
    EXPECT_EQ(module->getFlag(ModuleOption::SdkBridgeStatus), 0x01);
    // Both status broadcasts and both first scan broadcasts, each on its list's channel
    // (channel index 0: A 48, B 56).
    for (uint8_t channel : {48, 56}) {
        EXPECT_TRUE(sentOn(channel, report({0x03, codeOf[28], toAll, codeOf[12], 0x40})))
            << int(channel);
        EXPECT_TRUE(sentOn(channel, scanA)) << int(channel);
    }
    // Every unit found is in the messages with its handle in a and d.
    std::vector<SdkFlashUnit*> units;
    for (const Message& m : unitsFound()) {
        EXPECT_EQ(m.a, m.d);
        units.push_back(SdkHandleRegistry::instance().unit(m.a, context));
    }
    SdkFlashUnit* key = worker->unitsByAddress.at(0x102031);
    ASSERT_NE(std::find(units.begin(), units.end(), key), units.end());
    const uint64_t handle = key->handle;
    const uint8_t attributes[][2] = {{23, 0x10}, {24, 0x20}, {25, 0x31}, {27, 42},
                                     {37, 2},    {38, 5},    {26, 1},    {28, 0}};
    for (const auto& [index, value] : attributes) {
        EXPECT_EQ(kvIotSdk_get(handle, index), value) << int(index);
    }

    // The first reads bring the unit's settings in as reported changes.
    const uint8_t query = codeOf[24];
    ASSERT_TRUE(turnUntil([&] {
        uint8_t power[3] = {};
        return kvIotSdk_read(handle, UnitItem::Group, 1, power) == 0 &&
               kvIotSdk_read(handle, UnitItem::FlashPower, 3, power) == 0;
    }));
    EXPECT_TRUE(sentOn(48, report({0x03, codeOf[28], 0xFA, 0x10, 0x20, 0x31, codeOf[5], query})));
    uint8_t group = 0;
    EXPECT_EQ(kvIotSdk_read(handle, UnitItem::Group, 1, &group), 0);
    EXPECT_EQ(group, 1);
    bool groupReported = false;
    for (const Message& m : messagesOf(HostEvent::ItemChangedType, 0)) {
        groupReported = groupReported || (m.a == 5 && m.d == static_cast<int64_t>(handle));
    }
    EXPECT_TRUE(groupReported);

    // A host write of the flash power goes out as the item's write and the unit keeps it.
    const uint8_t power[3] = {60, 0, 0};
    ASSERT_EQ(kvIotSdk_send(handle, UnitItem::FlashPower, 3, power), 0);
    ASSERT_TRUE(turnUntil([&] { return studio.unitValue(0x102031, 3).at(0) == 60; }));
    EXPECT_TRUE(sentOn(48, report({0x03, codeOf[28], 0xFA, 0x10, 0x20, 0x31, codeOf[3], codeOf[25],
                                   static_cast<uint8_t>(60 | codeOf[23])})));
}

TEST_F(RoadStudio, ACrowdedStudioIsFoundWhole) {
    // 63 units, as many as the radio ids can tell apart; all answer every scan broadcast at once.
    constexpr int kUnits = 63;
    std::string scenario = "channel = 0\n[bridge]\nserial = KVB-0001\n";
    for (int i = 1; i <= kUnits; ++i) {
        scenario += "[unit]\naddress = 0x30 0x00 " + std::to_string(i) + "\nproduct = 42\n";
    }
    std::string error;
    ASSERT_TRUE(studio.loadScenario(scenario, &error)) << error;

    run(new TaskInit(code(InitStep::ConnectUsbBridge), 0, 0, 0));
    ASSERT_EQ(ui->messages.size(), 1u);
    run(new TaskScan(code(ScanStep::SelectBridge), 0, 0, ui->messages[0].a));
    context->timing.scanWaitMs[0] = context->timing.scanWaitMs[1] = 400;
    ASSERT_TRUE(turnUntil([&] { return unitsFound().size() >= kUnits; }))
        << unitsFound().size() << " units found";

    // Each unit once, with its own address.
    std::set<std::string> addresses;
    for (const Message& m : unitsFound()) {
        const uint64_t handle = static_cast<uint64_t>(m.a);
        addresses.insert(std::to_string(kvIotSdk_get(handle, 23)) + "." +
                         std::to_string(kvIotSdk_get(handle, 24)) + "." +
                         std::to_string(kvIotSdk_get(handle, 25)));
    }
    EXPECT_EQ(unitsFound().size(), static_cast<size_t>(kUnits));
    EXPECT_EQ(addresses.size(), static_cast<size_t>(kUnits));
    EXPECT_EQ(worker->unitsByAddress.size(), static_cast<size_t>(kUnits));
    EXPECT_EQ(worker->unitsByAddress.count(0x30003F), 1u);
    EXPECT_EQ(studio.bridgeState("KVB-0001").droppedAnswers, 0u);
}

} // namespace
} // namespace iotSdk
