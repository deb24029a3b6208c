#include <gtest/gtest.h>

#include <vector>

#include "platform/WinLibrary.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/TaskInit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/SdkBridgeDeviceBle.h"
#include "sdk/transport/SdkBridgeDeviceUsb.h"
#include "sdk/transport/SdkTarvexInterfaceBleWindows.h"
#include "sdk/transport/SdkTarvexInterfaceUsb.h"
#include "support/FakeBleSdkFixture.h"
#include "support/fakeble/FakeBleAccess.h"
#include "wire/BridgeCommand.h"

namespace iotSdk {
namespace {

using Bytes = std::vector<uint8_t>;

// The module with an unopened USB link and a BLE link bound to the fake library; a registered
// bridge of each kind.
struct BleControlFixture : testSupport::FakeBleSdkFixture {
    SdkTarvexInterfaceBleWindows* ble = nullptr;
    fakeBle::Record* record = nullptr;
    fakeBle::FakeBridge* native = nullptr;
    SdkBridgeDeviceBle* bleBridge = nullptr;
    SdkBridgeDeviceUsb* usbBridge = nullptr;

    void SetUp() override {
        FakeBleSdkFixture::SetUp();
        win::setLibraryDirectory(KV_FAKE_BLE_DIR);
        module->interfaces[0] = new SdkTarvexInterfaceUsb(context);
        ble = new SdkTarvexInterfaceBleWindows(context);
        module->interfaces[1] = ble;
        ble->open();
        void* library = fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, fakeBle::win10Name());
        record = fakeBle::recordOf(library);
        ASSERT_NE(record, nullptr);
        native = fakeBle::newBridge(library, 1, "KV");
        bleBridge = registeredBridge(native);
        usbBridge = new SdkBridgeDeviceUsb(context);
        SdkHandleRegistry::instance().add(usbBridge, HandleKind::Bridge, context);
        record->clear();
    }

    void selectBle() {
        module->selectBridge(bleBridge);
        ASSERT_EQ(module->activeLink.load(), 1);
        record->clear();
    }

    std::vector<Bytes> writtenFrames(bool listen) const {
        std::vector<Bytes> frames;
        for (const fakeBle::WriteCall& call : record->writes) {
            EXPECT_EQ(call.bridge, native);
            if (call.listen == listen) {
                frames.push_back(call.bytes);
            }
        }
        return frames;
    }
};

TEST_F(BleControlFixture, SelectionDecidesLinkAndDirectionCodes) {
    module->setFlag(ModuleOption::KvtxDirectionToAllUnits, 0x11);
    module->setFlag(ModuleOption::KvtxDirectionToSingleUnit, 0x22);
    SdkBridgeDeviceBle stranger(context); // never registered
    module->selectBridge(nullptr);
    module->selectBridge(&stranger);
    EXPECT_EQ(module->currentBridge, nullptr);
    EXPECT_EQ(module->activeLink.load(), 0);
    EXPECT_EQ(module->getFlag(ModuleOption::KvtxDirectionToAllUnits), 0x11);

    module->selectBridge(bleBridge);
    EXPECT_EQ(module->currentBridge, bleBridge);
    EXPECT_EQ(module->activeLink.load(), 1);
    EXPECT_EQ(module->getFlag(ModuleOption::KvtxDirectionToAllUnits), 0x20);
    EXPECT_EQ(module->getFlag(ModuleOption::KvtxDirectionToSingleUnit), 0x00);
    EXPECT_TRUE(record->tasks.empty()); // the USB link was the one closed

    // Selecting the current bridge again changes nothing, not even the host's direction codes.
    module->setFlag(ModuleOption::KvtxDirectionToAllUnits, 0x55);
    module->selectBridge(bleBridge);
    EXPECT_EQ(module->getFlag(ModuleOption::KvtxDirectionToAllUnits), 0x55);
    EXPECT_TRUE(record->tasks.empty());

    module->selectBridge(usbBridge);
    EXPECT_EQ(module->currentBridge, usbBridge);
    EXPECT_EQ(module->activeLink.load(), 0);
    EXPECT_EQ(module->getFlag(ModuleOption::KvtxDirectionToAllUnits), 0xF7);
    EXPECT_EQ(module->getFlag(ModuleOption::KvtxDirectionToSingleUnit), 0xFA);
    ASSERT_EQ(record->tasks.size(), 1u);
    EXPECT_EQ(record->tasks[0].kind, 4);
    EXPECT_EQ(record->tasks[0].code, 14);
    EXPECT_EQ(record->tasks[0].owner, static_cast<void*>(native));
}

TEST_F(BleControlFixture, SetChannelRejectsOutOfRangeAndUsesTheChannelTable) {
    selectBle();
    EXPECT_EQ(module->setChannel(20, 1, 0), 4);
    EXPECT_EQ(module->setChannel(0, 3, 0), 4);
    EXPECT_TRUE(record->writes.empty());

    struct Case {
        uint8_t channel;
        uint8_t b;
        uint8_t a;
    };
    const Case cases[] = {{0, 56, 48}, {18, 7, 255}, {19, 4, 252}};
    for (const Case& c : cases) {
        record->clear();
        EXPECT_EQ(module->setChannel(c.channel, 1, 0), 0);
        EXPECT_EQ(module->rfChannelB, c.b);
        EXPECT_EQ(module->rfChannelA, c.a);
        EXPECT_EQ(writtenFrames(false), (std::vector<Bytes>{{0x03, 0x01, c.b, 0x00}, {0x05}}));
    }
}

TEST_F(BleControlFixture, TriggerSendsChannelModeGroupAndEndOfMode) {
    selectBle();
    module->rfChannelB = 60;
    EXPECT_EQ(module->trigger(3, 7), 0);
    const std::vector<Bytes> expected = {
        {0x06, 60},
        {0x07, kTriggerModeBegin[0], kTriggerModeBegin[1], kTriggerModeBegin[2]},
        {0x08, 0x02, 0xFF, 0x00},
        {0x07, kTriggerModeEnd[0], kTriggerModeEnd[1], kTriggerModeEnd[2]},
    };
    EXPECT_EQ(writtenFrames(false), expected);
    EXPECT_TRUE(writtenFrames(true).empty());
}

TEST(BridgeControlTable, GroupCodes) {
    const std::pair<uint32_t, uint8_t> cases[] = {{1, 0xC0},    {2, 0xD0},  {4, 0xE0},
                                                  {8, 0xF0},    {0, 0xFF},  {3, 0xFF},
                                                  {0xFF, 0xFF}, {16, 0xFF}, {0x101, 0xFF}};
    for (const auto& [groups, codeByte] : cases) {
        EXPECT_EQ(triggerGroupCode(groups), codeByte) << groups;
    }
}

TEST_F(BleControlFixture, SetupClearsIdentityAndAsksSetupThenIdentity) {
    selectBle();
    module->setFlag(ModuleOption::SdkBridgeSetupA, 0x01);
    module->setFlag(ModuleOption::SdkBridgeSetupB, 0x78);
    for (uint64_t i = 0; i < 4; ++i) {
        module->setFlag(ModuleOption::SdkBridgeIdentity + i, 9);
    }
    EXPECT_EQ(module->setupBridge(), 0);
    EXPECT_EQ(writtenFrames(true), (std::vector<Bytes>{{0x01, 0x01, 0x78}, {0x12}}));
    for (uint64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(module->getFlag(ModuleOption::SdkBridgeIdentity + i), 0);
    }
    EXPECT_EQ(context->rxTxThread->exchange.exchangeClosed(), 1u);
    EXPECT_EQ(context->rxTxThread->exchange.hold(), millis(5));
}

TEST_F(BleControlFixture, UnansweredStatusPollCountsAsFailure) {
    selectBle();
    module->setFlag(ModuleOption::SdkBridgeStatus, 7);
    EXPECT_EQ(module->pollStatus(), 0);
    EXPECT_EQ(ble->statusPending.load(), 1u);
    EXPECT_EQ(module->getFlag(ModuleOption::SdkBridgeStatus), 0);
    EXPECT_EQ(ble->qualityCount, 1);
    EXPECT_EQ(ble->linkQuality(), 100); // no poll was pending
    module->pollStatus();
    EXPECT_EQ(ble->qualityCount, 2);
    EXPECT_EQ(ble->linkQuality(), 50);
    EXPECT_EQ(module->getFlag(ModuleOption::SdkLinkQuality), 50);
    ble->statusPending = 0; // as the status answer does
    module->pollStatus();
    EXPECT_EQ(ble->linkQuality(), 66);
    EXPECT_EQ(writtenFrames(true), (std::vector<Bytes>(3, Bytes{0x02})));
}

TEST_F(BleControlFixture, BridgeStatusRequestAndTasksGoToTheChosenLink) {
    module->requestBridgeStatus(); // USB link active: nothing
    EXPECT_TRUE(record->tasks.empty());
    selectBle();
    EXPECT_EQ(module->requestBridgeStatus(), 0);
    TaskInit restart(code(InitStep::RestartScan), 0, 0, 0);
    module->executeOnLink(0, &restart);
    module->executeOnLink(2, &restart);
    module->executeOnLink(-1, &restart);
    module->executeOnLink(1, &restart);
    ASSERT_EQ(record->tasks.size(), 2u);
    EXPECT_EQ(record->tasks[0].kind, 8);
    EXPECT_EQ(record->tasks[0].code, 2);
    EXPECT_EQ(record->tasks[0].owner, static_cast<void*>(native));
    EXPECT_EQ(record->tasks[1].kind, 4);
    EXPECT_EQ(record->tasks[1].code, 11);
    EXPECT_EQ(record->tasks[1].owner, nullptr);
}

TEST(BridgeControlWithoutLinks, OperationsReportNoTransport) {
    SdkContext* context = SdkFactory::begin();
    SdkTarvexModule* module = SdkFactory::finish(context, nullptr);
    EXPECT_EQ(module->setupBridge(), 7);
    EXPECT_EQ(module->pollStatus(), 7);
    EXPECT_EQ(module->trigger(1, 0), 7);
    EXPECT_EQ(module->setRfChannel(3), 7);
    EXPECT_EQ(module->setChannel(0, 1, 0), 7);
    EXPECT_EQ(module->requestBridgeStatus(), 0);
    SdkFactory::release(context);
}

} // namespace
} // namespace iotSdk
