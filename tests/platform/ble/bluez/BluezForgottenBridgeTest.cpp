// The core SDK and either bridge library over the BlueZ platform layer, against the test
// program's studio served as org.bluez (the studio's BlueZ face) on the private bus: a bridge
// that BlueZ forgot (the face drops a bridge neither seen nor connected for its forgetAfter, as
// bluetoothd drops a temporary device) is found again by the layer's discovery, through a write
// and through a selection, without a restart of the scan. The test thread is the core's worker.

#include <gtest/gtest.h>

#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/LinkType.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/TaskInit.h"
#include "sdk/base/TaskScan.h"
#include "sdk/base/UnitItem.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/SdkBridgeDevice.h"
#include "sim/studio/SimStudio.h"
#include "support/BleStudioSdkFixture.h"
#include "support/RecordingChannel.h"

namespace iotSdk {
namespace {

using sim::SimStudio;
using Message = testSupport::HostMessage;

constexpr uint64_t kBleAddress = 0xC0FFEE5A1001ULL;
constexpr const char* kDevicePath = "/org/bluez/hci0/dev_C0_FF_EE_5A_10_01";
constexpr uint32_t kKeyLight = 0x102031;
// How soon the bridge is up again once it advertises again (the write path's next attempt, or
// the selection, with the layer's search).
constexpr int kBackWithinSeconds = 10;

// A USB bridge to switch to, and a BLE bridge that BlueZ forgets one second after it was last
// seen or connected.
constexpr const char* kScenario = R"(
[bridge]
serial = KVB-0001
identity = 0x01 0x03 0x00 0x07
status = 0x01

[bleBridge]
name = KV-BLE Studio
address = 0xC0FFEE5A1001
identity = 0x01 0x03 0x01 0x0A
status = 0x01
unreachableAfter = 40
forgetAfter = 1000

[unit]
address = 0x10 0x20 0x31
product = 42
firmware = 2.5
group = 1
flashPower = 50
)";

// Which library: the Windows 8.1 one, or the Windows 10 one.
struct ForgottenBridgeUnderSanitizer : testSupport::BleStudioSdkFixture,
                                       ::testing::WithParamInterface<bool> {
    sd_bus* bluez = nullptr; // a client of the private bus, to see what BlueZ holds

    void SetUp() override {
        ASSERT_GE(sd_bus_open_system(&bluez), 0)
            << "no private bus: run under run-on-private-bus.sh";
        // Both libraries sit beside the core; the Windows version picks one.
        ASSERT_NO_FATAL_FAILURE(
            beginOverBle(kScenario, KV_WIN10_LIBRARY_DIR, GetParam() ? 6 : 10, GetParam() ? 3 : 0));
    }

    void TearDown() override {
        // The release closes the bridge and ends the library's discovery and the layer's search.
        BleStudioSdkFixture::TearDown();
        sd_bus_flush_close_unref(bluez);
    }

    // Whether BlueZ (the face) lists the bridge's device object.
    bool bluezHolds() {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(bluez, "org.bluez", "/", "org.freedesktop.DBus.ObjectManager",
                               "GetManagedObjects", &error, &reply, "") < 0) {
            sd_bus_error_free(&error);
            return false;
        }
        bool held = false;
        sd_bus_message_enter_container(reply, 'a', "{oa{sa{sv}}}");
        while (sd_bus_message_enter_container(reply, 'e', "oa{sa{sv}}") > 0) {
            const char* path = nullptr;
            sd_bus_message_read(reply, "o", &path);
            held = held || std::strcmp(path, kDevicePath) == 0;
            sd_bus_message_skip(reply, "a{sa{sv}}");
            sd_bus_message_exit_container(reply);
        }
        sd_bus_message_unref(reply);
        return held;
    }

    bool bridgeFramesDelivered() {
        const auto writes = studio.gattWrites();
        return std::any_of(writes.begin(), writes.end(), [](const sim::SimGattRecord& r) {
            return r.delivered && r.kind == sim::SimGattWriteKind::WithoutResponse;
        });
    }
    uint64_t unitHandle(uint32_t address) {
        auto found = worker->unitsByAddress.find(address);
        return found != worker->unitsByAddress.end() ? found->second->handle : 0;
    }
    bool confirmed(uint64_t unit, uint64_t item) {
        for (const Message& m :
             ui->of(HostEvent::ItemChangedType, static_cast<int32_t>(ItemChange::WriteConfirmed))) {
            if (m.a == static_cast<int64_t>(item) && m.d == static_cast<int64_t>(unit)) {
                return true;
            }
        }
        return false;
    }

    // Restart: the BLE bridge advertises and is reported to the host.
    SdkBridgeDevice* findBleBridge() {
        run(new TaskInit(code(InitStep::RestartScan), 0, 0, 0));
        EXPECT_TRUE(turnUntil([&] { return !bridgesAvailable(kLinkTypeBle).empty(); }));
        const auto found = bridgesAvailable(kLinkTypeBle);
        return found.empty() ? nullptr
                             : SdkHandleRegistry::instance().bridge(found.back().a, context);
    }
    // Selects the bridge; true once the host is told it scans, within the bound.
    bool select(SdkBridgeDevice* bridge, int seconds) {
        const size_t before = scanningMessages();
        run(new TaskScan(code(ScanStep::SelectBridge), 0, 0, handleOf(bridge)));
        return turnUntil([&] { return scanningMessages() > before; }, seconds);
    }
    // Runs the worker until BlueZ has dropped the bridge's objects.
    bool untilForgotten() {
        return turnUntil([&] { return !bluezHolds(); });
    }
    static double secondsSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST_P(ForgottenBridgeUnderSanitizer, AWriteReconnectsItOnceItAdvertisesAgain) {
    SdkBridgeDevice* bridge = findBleBridge();
    ASSERT_NE(bridge, nullptr);
    ASSERT_TRUE(select(bridge, turnSeconds));
    ASSERT_TRUE(turnUntil([&] { return unitHandle(kKeyLight) != 0; }));

    // Out of reach: the connection drops and, neither seen nor connected, the bridge is
    // forgotten while the SDK's writes keep trying to reconnect it.
    ASSERT_TRUE(studio.setBleBridgeInReach(kBleAddress, false));
    ASSERT_TRUE(untilForgotten());
    EXPECT_FALSE(studio.bleBridgeState(kBleAddress).notifying);

    // Back in reach: a write's reconnection finds it again and the host is told it scans; no
    // restart of the scan (which would report the bridge again).
    const size_t scanning = scanningMessages();
    const size_t reported = bridgesAvailable(kLinkTypeBle).size();
    studio.clearRecords();
    ASSERT_TRUE(studio.setBleBridgeInReach(kBleAddress, true));
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(turnUntil([&] { return scanningMessages() > scanning; }, kBackWithinSeconds));
    std::printf("back by a write %.2f s after it advertised again\n", secondsSince(back));
    EXPECT_TRUE(bluezHolds());
    EXPECT_EQ(bridgesAvailable(kLinkTypeBle).size(), reported);
    // Frames flow again: radio frames reach the bridge, and a write is confirmed.
    ASSERT_TRUE(turnUntil([&] { return bridgeFramesDelivered(); }));
    ASSERT_TRUE(turnUntil([&] { return unitHandle(kKeyLight) != 0; }));
    const uint64_t key = unitHandle(kKeyLight);
    const uint8_t power[3] = {55, 0, 0};
    ASSERT_EQ(kvIotSdk_send(key, UnitItem::FlashPower, 3, power), 0);
    ASSERT_TRUE(turnUntil([&] { return confirmed(key, UnitItem::FlashPower); }));
    EXPECT_EQ(studio.unitValue(kKeyLight, UnitItem::FlashPower).at(0), 55);
}

TEST_P(ForgottenBridgeUnderSanitizer, SelectingItAfterBlueZForgotItConnectsIt) {
    run(new TaskInit(code(InitStep::ConnectUsbBridge), 0, 0, 0));
    const auto usb = bridgesAvailable(kLinkTypeUsb);
    ASSERT_EQ(usb.size(), 1u);
    SdkBridgeDevice* bridge = findBleBridge();
    ASSERT_NE(bridge, nullptr);
    ASSERT_TRUE(select(bridge, turnSeconds));
    // The USB bridge is selected instead: the BLE bridge is closed and no discovery runs, so
    // BlueZ forgets it although it is in reach.
    ASSERT_TRUE(select(SdkHandleRegistry::instance().bridge(usb[0].a, context), turnSeconds));
    ASSERT_TRUE(untilForgotten());

    const auto selected = std::chrono::steady_clock::now();
    ASSERT_TRUE(select(bridge, kBackWithinSeconds));
    std::printf("connected %.2f s after its selection\n", secondsSince(selected));
    EXPECT_TRUE(studio.bleBridgeState(kBleAddress).notifying);
    studio.clearRecords();
    ASSERT_TRUE(turnUntil([&] { return bridgeFramesDelivered(); }));
}

INSTANTIATE_TEST_SUITE_P(Libraries, ForgottenBridgeUnderSanitizer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Windows8" : "Windows10";
                         });

} // namespace
} // namespace iotSdk
