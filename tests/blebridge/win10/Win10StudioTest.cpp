// The core SDK, the Windows 10 bridge library and the simulated studio's Bluetooth LE platform,
// all real: the library is loaded by the core's BLE transport and finds the studio's BLE
// bridge by its advertisement. The test thread is the core's worker: it runs the worker's
// turns and waits inside the library's GATT writes, while advertisements, completions and
// notifications arrive on the platform's threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/TaskInit.h"
#include "sdk/base/TaskScan.h"
#include "sdk/base/UnitItem.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/SdkBleLibrary.h"
#include "sdk/transport/SdkBridgeDevice.h"
#include "sim/studio/SimStudio.h"
#include "support/BleStudioSdkFixture.h"
#include "support/RecordingChannel.h"

namespace iotSdk {
namespace {

using Bytes = std::vector<uint8_t>;
using sim::SimStudio;

// The default studio's BLE bridge.
constexpr uint64_t kBleAddress = 0xC0FFEE5A1001ULL;
constexpr const char* kBleName = "KV-BLE Studio";
constexpr uint32_t kKeyLight = 0x102031;

using Message = testSupport::HostMessage;

struct Win10StudioUnderSanitizer : testSupport::BleStudioSdkFixture {
    uint64_t sdk = 0;

    void SetUp() override {
        turnSeconds = 60;
        // The Windows 10 library beside the core, loaded as the core loads it.
        ASSERT_NO_FATAL_FAILURE(
            beginOverBle(SimStudio::defaultScenarioText(), KV_WIN10_LIBRARY_DIR, 10, 0));
        sdk = context->sdkHandle;
    }

    size_t unitsFound() {
        return ui->of(HostEvent::UnitFoundType, HostEvent::UnitFoundSubtype).size();
    }
    bool itemChange(uint64_t unit, uint64_t item, ItemChange kind) {
        for (const Message& m : ui->of(HostEvent::ItemChangedType, static_cast<int32_t>(kind))) {
            if (m.a == static_cast<int64_t>(item) && m.d == static_cast<int64_t>(unit)) {
                return true;
            }
        }
        return false;
    }

    // Restart: the BLE bridge advertises and is reported to the host.
    SdkBridgeDevice* findBleBridge() {
        const size_t before = bridgesAvailable(kLinkTypeBle).size();
        run(new TaskInit(code(InitStep::RestartScan), 0, 0, 0));
        EXPECT_TRUE(turnUntil([&] { return bridgesAvailable(kLinkTypeBle).size() > before; }));
        const std::vector<Message> found = bridgesAvailable(kLinkTypeBle);
        return found.size() > before ? SdkHandleRegistry::instance().bridge(found.back().a, context)
                                     : nullptr;
    }

    // Selects the bridge and runs the worker until the host is told it scans.
    bool select(SdkBridgeDevice* bridge) {
        const size_t before = scanningMessages();
        run(new TaskScan(code(ScanStep::SelectBridge), 0, 0, handleOf(bridge)));
        return turnUntil([&] { return scanningMessages() > before; });
    }

    Bytes property(SdkBridgeDevice* bridge, uint32_t id) {
        size_t size = 0;
        uint8_t* data = nullptr;
        if (bridge->getProperty(id, &size, &data) != 0 || data == nullptr) {
            return {};
        }
        return Bytes(data, data + size);
    }

    uint64_t unitHandle(uint32_t address) {
        auto found = worker->unitsByAddress.find(address);
        return found != worker->unitsByAddress.end() ? found->second->handle : 0;
    }
};

TEST_F(Win10StudioUnderSanitizer, FoundSelectedAndUsedOverTheBleBridge) {
    ASSERT_TRUE(studio.setBridgeAttached("KVB-0001", false));
    SdkBridgeDevice* bridge = findBleBridge();
    ASSERT_NE(bridge, nullptr);
    const Message available = bridgesAvailable(kLinkTypeBle).back();
    EXPECT_EQ(available.c, 0);
    EXPECT_EQ(available.d, 0);
    // Its properties, answered by the library: matched model, name, address.
    EXPECT_EQ(property(bridge, 2), Bytes{static_cast<uint8_t>(kBridgeModel)});
    Bytes name(kBleName, kBleName + std::strlen(kBleName));
    name.resize(32, 0);
    EXPECT_EQ(property(bridge, 3), name);
    EXPECT_EQ(property(bridge, 4), (Bytes{0x01, 0x10, 0x5A, 0xEE, 0xFF, 0xC0, 0x00, 0x00}));

    ASSERT_TRUE(select(bridge));
    EXPECT_TRUE(studio.bleBridgeState(kBleAddress).notifying);
    ASSERT_TRUE(turnUntil([&] { return unitsFound() >= 3; }));
    // The bridge's identity answer came back as notifications and was parsed.
    const uint8_t identity[4] = {0x01, 0x03, 0x01, 0x0A};
    for (uint64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(module->getFlag(ModuleOption::SdkBridgeIdentity + i), identity[i]) << i;
    }

    // A validated write: sent, read back, confirmed.
    const uint64_t key = unitHandle(kKeyLight);
    ASSERT_NE(key, 0u);
    const uint8_t power[3] = {60, 0, 0};
    ASSERT_EQ(kvIotSdk_send(key, UnitItem::FlashPower, 3, power), 0);
    ASSERT_TRUE(turnUntil([&] { return itemChange(key, 3, ItemChange::WriteConfirmed); }));
    EXPECT_EQ(studio.unitValue(kKeyLight, 3).at(0), 60);

    // A name of 16 bytes makes a radio frame longer than a packet: it goes as a first packet
    // (0x21) and a second (0x22) of one sequence, which the bridge joins; the name's last bytes
    // ride in the second, and the unit holds the whole name.
    const sim::SimBleBridgeState before = studio.bleBridgeState(kBleAddress);
    const std::string newName = "Key light west 1";
    ASSERT_EQ(newName.size(), 16u);
    ASSERT_EQ(kvIotSdk_send(key, UnitItem::FriendlyName, newName.size(),
                            reinterpret_cast<const uint8_t*>(newName.data())),
              0);
    ASSERT_TRUE(turnUntil([&] { return itemChange(key, 4, ItemChange::WriteConfirmed); }));
    const sim::SimBleBridgeState after = studio.bleBridgeState(kBleAddress);
    EXPECT_GT(after.joinedFrames, before.joinedFrames);
    EXPECT_EQ(after.brokenSplits, 0u);
    EXPECT_EQ(studio.unitValue(kKeyLight, UnitItem::FriendlyName),
              Bytes(newName.begin(), newName.end()));

    // A write the unit refuses is abandoned once the retries are spent.
    module->setFlag(ModuleOption::SdkMaxRetries, 1);
    ASSERT_TRUE(studio.setUnitRefuses(kKeyLight, 3, true));
    const uint8_t refused[3] = {30, 0, 0};
    ASSERT_EQ(kvIotSdk_send(key, UnitItem::FlashPower, 3, refused), 0);
    ASSERT_TRUE(turnUntil([&] { return itemChange(key, 3, ItemChange::WriteAbandoned); }));
    EXPECT_EQ(studio.unitValue(kKeyLight, 3).at(0), 60);

    // Group 1 (the key light's) fires.
    const uint32_t flashes = studio.unitState(kKeyLight).flashes;
    kvIotSdk_trigger(sdk, 1, 0);
    ASSERT_TRUE(turnUntil([&] { return studio.unitState(kKeyLight).flashes > flashes; }));
}

TEST_F(Win10StudioUnderSanitizer, DeselectedReselectedAndBackAfterGoingOutOfReach) {
    // The USB bridge of the studio is what the host switches to in between.
    run(new TaskInit(code(InitStep::ConnectUsbBridge), 0, 0, 0));
    const auto usb = ui->of(HostEvent::BridgeAvailableType, HostEvent::BridgeAvailableSubtype);
    ASSERT_EQ(usb.size(), 1u);
    SdkBridgeDevice* bridge = findBleBridge();
    ASSERT_NE(bridge, nullptr);
    ASSERT_TRUE(select(bridge));
    ASSERT_TRUE(turnUntil([&] { return unitsFound() >= 3; }));

    // Deselected for the USB bridge: the library closes the BLE bridge; selected again, it
    // connects anew.
    ASSERT_TRUE(select(SdkHandleRegistry::instance().bridge(usb[0].a, context)));
    EXPECT_FALSE(studio.bleBridgeState(kBleAddress).notifying);
    ASSERT_TRUE(select(bridge));
    EXPECT_TRUE(studio.bleBridgeState(kBleAddress).notifying);

    // Out of reach: the periodic writes fail and every reconnection finds nothing. Back in
    // reach, the next write's reconnection brings it up again and the host is told.
    const size_t scanning = scanningMessages();
    studio.clearRecords();
    ASSERT_TRUE(studio.setBleBridgeInReach(kBleAddress, false));
    ASSERT_TRUE(turnUntil([&] {
        const auto writes = studio.gattWrites();
        return std::any_of(writes.begin(), writes.end(),
                           [](const sim::SimGattRecord& r) { return !r.delivered; });
    }));
    EXPECT_FALSE(studio.bleBridgeState(kBleAddress).notifying);
    ASSERT_TRUE(studio.setBleBridgeInReach(kBleAddress, true));
    ASSERT_TRUE(turnUntil([&] { return scanningMessages() > scanning; }));
    EXPECT_TRUE(studio.bleBridgeState(kBleAddress).notifying);
    // Brought up again on the same selection: the scan lists are queued once, beside one list
    // per unit.
    EXPECT_EQ(worker->periodicQueue.listCount(), 2 + worker->unitsByAddress.size());
    // The radio frames reach the bridge again.
    studio.clearRecords();
    ASSERT_TRUE(turnUntil([&] {
        const auto writes = studio.gattWrites();
        return std::any_of(writes.begin(), writes.end(), [](const sim::SimGattRecord& r) {
            return r.delivered && r.kind == sim::SimGattWriteKind::WithoutResponse;
        });
    }));
    // And a write is confirmed again (the units were made anew after the reselection).
    ASSERT_TRUE(turnUntil([&] { return unitHandle(kKeyLight) != 0; }));
    const uint64_t key = unitHandle(kKeyLight);
    const uint8_t power[3] = {55, 0, 0};
    ASSERT_EQ(kvIotSdk_send(key, UnitItem::FlashPower, 3, power), 0);
    ASSERT_TRUE(turnUntil([&] { return itemChange(key, 3, ItemChange::WriteConfirmed); }));
    EXPECT_EQ(studio.unitValue(kKeyLight, 3).at(0), 55);
}

} // namespace
} // namespace iotSdk
