#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "sdk/api/SdkFactory.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/TaskInit.h"
#include "sdk/base/TaskScan.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/BridgeProperty.h"
#include "sdk/transport/SdkBridgeDevice.h"
#include "sdk/transport/SdkTarvexInterfaceUsb.h"
#include "sim/studio/SimStudio.h"
#include "support/HidReport.h"
#include "support/UsbStudioFixture.h"
#include "wire/BridgeCommand.h"

namespace iotSdk {
namespace {

using Bytes = std::vector<uint8_t>;
using sim::SimStudio;

constexpr const char* kOneBridge = R"(channel = 0
[bridge]
serial = KV-USB-A
identity = 0x11 0x22 0x33 0x44
status = 0x05
)";

Bytes report(const Bytes& head) { return testSupport::hidReport(head); }

// A started module (both links made by the platform) in front of one simulated USB bridge.
struct UsbControlFixture : testSupport::UsbStudioFixture {
    void SetUp() override {
        beginInStudio(kOneBridge);
        if (HasFatalFailure()) {
            return;
        }
        module->setFlag(ModuleOption::KvtxExtraEncryption, 0x01);
        module->setFlag(ModuleOption::SdkBridgeSetupA, 0x01);
        module->setFlag(ModuleOption::SdkBridgeSetupB, 0x78);
        module->init();
        usb = static_cast<SdkTarvexInterfaceUsb*>(module->interfaces[0]);
        ASSERT_NE(usb->device, nullptr);
        worker->reset();
        worker->periodicQueue.clear();
        studio.clearRecords();
    }

    std::vector<Bytes> delivered() const { return outputs(); }

    // Runs the answer parser over every queued answer.
    void parseAnswers() {
        while (worker->receiveQueue.size() > 0) {
            ASSERT_TRUE(worker->runTurn());
        }
    }
};

TEST_F(UsbControlFixture, SetupThenIdentityAndStatusAnswersLandInTheOptions) {
    for (uint64_t i = 0; i < 4; ++i) {
        module->setFlag(ModuleOption::SdkBridgeIdentity + i, 9);
    }
    worker->exchange.holdFrom(clockNow(), worker->exchange.hold());
    module->setupBridge();
    EXPECT_EQ(delivered(), (std::vector<Bytes>{report({0x49, 0x01, 0x78}), report({0xFA})}));
    EXPECT_EQ(studio.bridgeState("KV-USB-A").setupCount, 1u);
    parseAnswers();
    const uint8_t identity[4] = {0x11, 0x22, 0x33, 0x44};
    for (uint64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(module->getFlag(ModuleOption::SdkBridgeIdentity + i), identity[i]) << i;
    }

    studio.clearRecords();
    module->pollStatus();
    EXPECT_EQ(delivered(), (std::vector<Bytes>{report({0x13})}));
    EXPECT_EQ(usb->statusPending.load(), 1u);
    EXPECT_EQ(module->getFlag(ModuleOption::SdkBridgeStatus), 0);
    parseAnswers();
    EXPECT_EQ(usb->statusPending.load(), 0u);
    EXPECT_EQ(module->getFlag(ModuleOption::SdkBridgeStatus), 0x05);
    // Every write and read so far succeeded, and option 46 shows the window.
    for (int32_t i = 0; i < usb->qualityCount; ++i) {
        EXPECT_EQ(usb->qualityWindow[static_cast<size_t>(i)], 1) << i;
    }
    EXPECT_GT(usb->linkQuality(), 90);
    EXPECT_EQ(module->getFlag(ModuleOption::SdkLinkQuality), usb->linkQuality());
}

TEST_F(UsbControlFixture, TriggerFramesCarryTheGroupCode) {
    const std::pair<uint32_t, uint8_t> cases[] = {
        {1, 0xC0}, {2, 0xD0}, {4, 0xE0}, {8, 0xF0}, {5, 0xFF}};
    module->rfChannelB = 60;
    for (const auto& [groups, groupCode] : cases) {
        studio.clearRecords();
        module->trigger(groups, 9);
        const Bytes begin = {0x45, kTriggerModeBegin[0], kTriggerModeBegin[1],
                             kTriggerModeBegin[2]};
        const Bytes end = {0x45, kTriggerModeEnd[0], kTriggerModeEnd[1], kTriggerModeEnd[2]};
        EXPECT_EQ(delivered(),
                  (std::vector<Bytes>{report({0x07, 60}), report(begin),
                                      report({0x06, 0x02, groupCode, 0x00}), report(end)}))
            << groups;
    }
    const sim::SimBridgeState bridge = studio.bridgeState("KV-USB-A");
    EXPECT_EQ(bridge.triggerCodes, (std::deque<uint8_t>{0xC0, 0xD0, 0xE0, 0xF0, 0xFF}));
    EXPECT_FALSE(bridge.triggerMode);
    EXPECT_EQ(bridge.unknownCommands, 0u);
}

TEST_F(UsbControlFixture, SetChannelReconfiguresTheReopenedDevice) {
    worker->exchange.holdFrom(clockNow(), millis(0));
    const uint32_t closes = studio.counters().closeCalls;
    EXPECT_EQ(module->setChannel(9, 2, 0x05), 0);
    EXPECT_EQ(studio.counters().closeCalls, closes + 1);
    const std::vector<Bytes> reports = delivered();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0], report({0x01, 49, 0x02, 0x05}));
    EXPECT_EQ(studio.bridgeState("KV-USB-A").configuration, (std::array<uint8_t, 3>{49, 2, 5}));
    EXPECT_EQ(module->rfChannelA, 41);
}

TEST_F(UsbControlFixture, ConnectedBridgeIsBroughtUpAndRadioFramesFollowAChannelFrame) {
    TaskInit connect(code(InitStep::ConnectUsbBridge), 0, 0, 0);
    worker->executeSync(&connect);
    ASSERT_EQ(context->usbBridges.size(), 1u);
    SdkBridgeDevice* bridge = context->usbBridges.begin()->second;
    size_t size = 0;
    uint8_t* data = nullptr;
    ASSERT_EQ(bridge->getProperty(BridgeProperty::ProductId, &size, &data), 0);
    EXPECT_EQ(data[0], 199);

    studio.clearRecords();
    TaskScan select(code(ScanStep::SelectBridge), 0, 0, handleOf(bridge));
    worker->executeSync(&select);
    EXPECT_EQ(module->currentBridge, bridge);
    EXPECT_EQ(module->getFlag(ModuleOption::KvtxDirectionToAllUnits), 0xF7);
    ASSERT_EQ(bridge->getProperty(BridgeProperty::Connected, &size, &data), 0);
    EXPECT_EQ(data[0], 1);
    // The bridge was set up, asked for its identity and status and configured on the scan
    // channel. The selection closed the device and a write to a closed device fails: the
    // setup reaches the bridge only because the device is opened again before it.
    std::vector<uint8_t> commands;
    for (const Bytes& bytes : delivered()) {
        if (bytes[1] != 0x04) {
            commands.push_back(bytes[1]);
        }
    }
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(Bytes(commands.end() - 4, commands.end()), (Bytes{0x49, 0xFA, 0x13, 0x01}));
    EXPECT_EQ(studio.bridgeState("KV-USB-A").setupCount, 1u);
    EXPECT_EQ(studio.bridgeState("KV-USB-A").configuration, (std::array<uint8_t, 3>{56, 1, 0}));
    parseAnswers();
    EXPECT_EQ(module->getFlag(ModuleOption::SdkBridgeIdentity), 0x11);
    EXPECT_EQ(module->getFlag(ModuleOption::SdkBridgeStatus), 0x05);

    // The scan broadcasts go out as radio reports, each behind a channel report.
    studio.clearRecords();
    const TimePoint limit = clockNow() + millis(3000);
    size_t radioFrames = 0;
    while (radioFrames < 2 && clockNow() < limit) {
        if (!worker->runTurn()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        radioFrames = 0;
        for (const Bytes& bytes : delivered()) {
            radioFrames += bytes[1] == 0x03 ? 1 : 0;
        }
    }
    ASSERT_GE(radioFrames, 2u);
    const std::vector<Bytes> reports = delivered();
    for (size_t i = 0; i < reports.size(); ++i) {
        ASSERT_EQ(reports[i].size(), 65u);
        EXPECT_EQ(reports[i][0], 0x00);
        if (reports[i][1] == 0x03) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(reports[i - 1][1], 0x07) << "report " << i;
            EXPECT_EQ(reports[i][2], 0x01) << "option 28 as at open";
        }
    }
}

} // namespace
} // namespace iotSdk
