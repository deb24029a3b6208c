// Both bridge libraries as built, over their default platform layer (BlueZ's), against
// python-dbusmock's BlueZ on a private bus: discovery (by advertised name, or by the device
// watcher), the connection's scan steps, frame writes and notifications back to the host, and
// the Windows 10 library's connection states after BlueZ's faults. The test plays the core SDK:
// it records what the library sends and hands the scan steps back.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BleManager.h"
#include "blebridge/core/BridgeDevice.h"
#include "korvane/kvIotBle.h"
#include "tests/blebridge/core/BridgeExports.h"
#include "tests/blebridge/core/HostCallLog.h"
#include "tests/blebridge/core/RecordingHost.h"
#include "tests/platform/ble/bluez/PrivateBluez.h"

namespace bluezBridgeLibraryTest {
namespace {

using bleTestSupport::HostCall;
using bluezTest::addressText;
using bluezTest::eventually;
using bluezTest::MockBluez;
using bluezTest::nextAddress;
using bluezTest::PrivateBus;
using iotBtWindows::BridgeDevice;

// The recording host, which also finds the bridge that discovery reported for an address.
struct Host : bleTestSupport::RecordingHost {
    // The first queued Insert 2 of a bridge with the address.
    BridgeDevice* found(uint64_t address) {
        for (const HostCall& t : snapshot()) {
            auto* bridge = reinterpret_cast<BridgeDevice*>(t.a);
            if (t.kind == HostCall::Enqueue && t.type == 6 && t.subtype == 2 &&
                bridge->address == address) {
                return bridge;
            }
        }
        return nullptr;
    }
};

// A library as built, loaded once.
const bleTestSupport::BridgeExports& library(bool windows8) {
    static const bleTestSupport::BridgeExports win10 = bleTestSupport::BridgeExports::load(
        bleTestSupport::BridgeExports::win10Library(KV_WIN10_LIBRARY_DIR));
    static const bleTestSupport::BridgeExports win8 =
        bleTestSupport::BridgeExports::load(KV_WIN81_LIBRARY);
    return windows8 ? win8 : win10;
}

// Library instances and their hosts live as long as the process (the library keeps them).
std::vector<Host*>& keptHosts() {
    static auto* kept = new std::vector<Host*>();
    return *kept;
}

// Which library: the Windows 8.1 one (device watcher, service opened from the device id) or not.
struct BridgeLibraryTest : ::testing::TestWithParam<bool> {
    const bool windows8 = GetParam();
    const bleTestSupport::BridgeExports& lib = library(windows8);
    MockBluez bluez;
    Host& host = *keptHosts().emplace_back(new Host());
    void* api = nullptr;
    BridgeDevice* bridge = nullptr;
    const uint64_t address = nextAddress();
    std::string device;

    void SetUp() override {
        ASSERT_TRUE(PrivateBus::instance().ok()) << "no private dbus-daemon";
        ASSERT_TRUE(bluez.start()) << "python-dbusmock did not claim org.bluez";
        ASSERT_NE(lib.factoryApi, nullptr);
        host.lib = &lib;
        api = host.create();
        ASSERT_EQ(lib.addProduct(api, 200, 6, "KV-BLE"), 0);
        // Discovery finds the bridge as it appears; registered as the core SDK registers it.
        manager()->startScan();
        device = bluez.bridge(addressText(address), "KV-BLE Studio");
        ASSERT_TRUE(eventually([&] { return host.found(address) != nullptr; }));
        manager()->stopScan();
        bridge = host.found(address);
        run(6, 2, bridge, nullptr);
        ASSERT_NE(bridge->hostId.load(), 0);
    }
    void TearDown() override {
        if (bridge != nullptr) {
            run(4, 14, nullptr, bridge);
        }
    }

    iotBtWindows::BleManager* manager() { return static_cast<iotBtWindows::BleManager*>(api); }
    void run(int32_t kind, int32_t code, void* data, void* owner) {
        lib.executeRxTxTask(api, kind, code, data, 0, owner);
    }
    bool waitFor(int32_t type, int32_t subtype, int n) { return host.waitFor(type, subtype, n); }
    // Connect and hand every scan step back until the bridge is Connected.
    void connect() {
        const int ready = host.count(7, 2);
        bridge->connect();
        ASSERT_TRUE(waitFor(7, 2, ready + 1));
        handBack();
        ASSERT_EQ(bridge->state(), 4);
    }
    // Hands the last DeviceReady back, and what follows, until the next BridgeConnected (the
    // Windows 8.1 library subscribes within DeviceReady and sends no DiscoveryDone).
    void handBack() {
        const int done = host.count(7, 3);
        const int connected = host.count(7, 4);
        run(7, 2, nullptr, bridge);
        if (!windows8) {
            ASSERT_TRUE(waitFor(7, 3, done + 1));
            run(7, 3, nullptr, bridge);
        }
        ASSERT_TRUE(waitFor(7, 4, connected + 1));
    }
    std::string writeCharacteristic() const { return device + "/service0010/char0011"; }
};

TEST_P(BridgeLibraryTest, ABridgeFoundConnectsTakesFramesAndPassesNotificationsOn) {
    connect();
    EXPECT_EQ(bluez.calls(device + "/service0010/char0013", "StartNotify").size(), 1u);
    // A radio-transmit frame of 20 bytes goes as two packets; a short frame as it is.
    std::vector<uint8_t> frame(20);
    frame[0] = 0x04;
    for (size_t i = 2; i < frame.size(); ++i) {
        frame[i] = static_cast<uint8_t>(i);
    }
    EXPECT_EQ(lib.write(bridge, frame.size(), frame.data()), 0);
    const uint8_t poll[] = {0x05};
    EXPECT_EQ(lib.write(bridge, sizeof(poll), poll), 0);
    const auto writes = bluez.calls(writeCharacteristic(), "WriteValue");
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].substr(0, 8), "21ffaafa");
    EXPECT_EQ(writes[1].substr(0, 10), "22ff121300");
    EXPECT_EQ(writes[2], "05 command");
    for (const std::string& w : writes) {
        EXPECT_NE(w.find(" command"), std::string::npos) << w;
    }
    // The mock echoes each write as a notification: the library hands them to its host.
    ASSERT_TRUE(eventually([&] { return host.decoded().size() == 3; }));
    EXPECT_EQ(host.decoded()[2], bleTestSupport::Bytes{0x05});
}

TEST_P(BridgeLibraryTest, AfterBlueZsFaultsTheBridgeFallsBackAsTheConnectionRulesSay) {
    const uint8_t poll[] = {0x05};
    // A WriteValue error: the bridge reconnects (DeviceReady sent), and comes up again when
    // handed the steps.
    connect();
    ASSERT_TRUE(bluez.ctl("method " + writeCharacteristic() +
                          " org.bluez.GattCharacteristic1 WriteValue aya{sv} '' \"raise "
                          "dbus.exceptions.DBusException('no', name='org.bluez.Error.Failed')\""));
    EXPECT_EQ(lib.write(bridge, sizeof(poll), poll), 0);
    EXPECT_EQ(bridge->state(), 1);
    ASSERT_TRUE(waitFor(7, 2, 2));
    ASSERT_TRUE(bluez.ctl("method " + writeCharacteristic() +
                          " org.bluez.GattCharacteristic1 WriteValue aya{sv} '' ''"));
    handBack();
    EXPECT_EQ(bridge->state(), 4);

    // The device removed while connected, then BlueZ gone while connected: the next write
    // fails and the bridge falls back, Windows 10 to Idle after a lookup that finds nothing,
    // Windows 8.1 to DeviceReady, whose new discovery then finds no service.
    for (const char* fault : {"device removed", "BlueZ gone"}) {
        SCOPED_TRACE(fault);
        if (std::string(fault) == "device removed") {
            ASSERT_TRUE(bluez.ctl("remove-device " + addressText(address)));
        } else {
            device = bluez.bridge(addressText(address), "KV-BLE Studio");
            connect();
            bluez.stop();
        }
        const int ready = host.count(7, 2);
        const int connected = host.count(7, 4);
        EXPECT_EQ(lib.write(bridge, sizeof(poll), poll), 0);
        if (windows8) {
            EXPECT_EQ(bridge->state(), 1);
            ASSERT_TRUE(waitFor(7, 2, ready + 1));
            run(7, 2, nullptr, bridge);
            EXPECT_EQ(bridge->state(), 1);
        } else {
            EXPECT_EQ(bridge->state(), 0);
            EXPECT_EQ(host.count(7, 2), ready);
            // A new connect finds no device.
            bridge->connect();
            EXPECT_EQ(bridge->state(), 0);
            EXPECT_EQ(host.count(7, 2), ready);
        }
        EXPECT_EQ(host.count(7, 4), connected);
    }
}

// D-Bus events (each write's echo, as a Value change) arrive on the layer's threads while the
// test's thread, as the core SDK's worker does, waits inside GATT writes.
TEST_P(BridgeLibraryTest, NotificationsArriveWhileTheWorkerWaitsInWritesUnderSanitizer) {
    connect();
    constexpr int kFrames = 60;
    std::vector<uint8_t> frame(24, 0x11);
    frame[0] = 0x04;
    frame[1] = 0x20;
    std::thread worker([&] {
        for (int i = 0; i < kFrames; ++i) {
            frame[2] = static_cast<uint8_t>(i);
            lib.write(bridge, frame.size(), frame.data());
        }
    });
    worker.join();
    ASSERT_TRUE(eventually([&] { return host.decoded().size() == 2 * kFrames; }));
    // In order: each frame's two packets, first then second.
    const auto decoded = host.decoded();
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(decoded[2 * i][0], 0x21);
        EXPECT_EQ(decoded[2 * i][4], static_cast<uint8_t>(i));
        EXPECT_EQ(decoded[2 * i + 1][0], 0x22);
    }
    EXPECT_EQ(bridge->state(), 4);
}

// The bridge forgotten by BlueZ (bluetoothd drops a device neither paired nor connected a while
// after it was last seen; only discovery brings it back), and the discovery the layer runs to
// find it again.
struct ForgottenBridgeTest : BridgeLibraryTest {
    const std::string adapter = "/org/bluez/hci0";
    const uint8_t poll[1] = {0x05};

    // The discovery calls since the bridge was forgotten (the set-up's scan made some).
    std::map<std::string, size_t> before;
    size_t calls(const char* method) {
        return bluez.calls(adapter, method).size() - before[method];
    }
    // Connected, then disconnected and dropped by BlueZ.
    void forget() {
        connect();
        for (const char* method : {"StartDiscovery", "StopDiscovery"}) {
            before[method] = bluez.calls(adapter, method).size();
        }
        ASSERT_TRUE(bluez.ctl("disconnect " + device));
        ASSERT_TRUE(bluez.ctl("remove-device " + addressText(address)));
    }
    // One connection attempt, as a write on a bridge that is not Connected makes it, with the
    // Windows 8.1 library's DeviceReady handed back (its lookup comes with service discovery).
    void attempt() {
        bridge->connect();
        if (windows8) {
            run(7, 2, nullptr, bridge);
        }
    }
};

TEST_P(ForgottenBridgeTest, TheWritePathReconnectsItOnceDiscoveryHearsItAgain) {
    forget();
    bluez.bridgeOnNextDiscovery(addressText(address), "KV-BLE Studio");
    // The write fails and reconnects: the lookup misses, discovery finds the bridge again, and
    // the connection's steps follow, without a restart of the scan.
    const int ready = host.count(7, 2);
    EXPECT_EQ(lib.write(bridge, sizeof(poll), poll), 0);
    ASSERT_TRUE(waitFor(7, 2, ready + 1));
    handBack();
    EXPECT_EQ(bridge->state(), 4);
    EXPECT_EQ(host.count(4, 11), 0);
    // Frames flow again, and the search has ended.
    const size_t decoded = host.decoded().size();
    EXPECT_EQ(lib.write(bridge, sizeof(poll), poll), 0);
    EXPECT_EQ(bluez.calls(writeCharacteristic(), "WriteValue").size(), 1u);
    ASSERT_TRUE(eventually([&] { return host.decoded().size() == decoded + 1; }));
    ASSERT_TRUE(eventually([&] { return calls("StopDiscovery") == 1; }));
}

TEST_P(ForgottenBridgeTest, ABridgeThatNeverComesBackMissesEveryLookupAndTheSearchEndsLater) {
    forget();
    // Every attempt ends within about a second (the first waits for discovery, the later ones
    // find it running), and the bridge stays closed.
    std::chrono::steady_clock::time_point missed;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        attempt();
        missed = std::chrono::steady_clock::now();
        EXPECT_LT(missed - start, std::chrono::milliseconds(1500)) << i;
        EXPECT_EQ(bridge->state(), windows8 ? 1 : 0);
    }
    EXPECT_EQ(calls("StartDiscovery"), 1u);
    EXPECT_EQ(host.count(7, 4), 1);
    // Half a minute after the last miss, the search ends.
    ASSERT_TRUE(eventually([&] { return calls("StopDiscovery") == 1; }, std::chrono::seconds(60)));
    EXPECT_GE(std::chrono::steady_clock::now() - missed, std::chrono::seconds(29));
}

TEST_P(ForgottenBridgeTest, TheLibrarysReleaseEndsTheSearch) {
    forget();
    attempt();
    EXPECT_EQ(calls("StartDiscovery"), 1u);
    const auto released = std::chrono::steady_clock::now();
    lib.freeApi(api);
    bridge = nullptr; // disconnected by the release
    ASSERT_TRUE(eventually([&] { return calls("StopDiscovery") == 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - released, std::chrono::seconds(10));
}

// Windows 10: the advertisement watcher's discovery; Windows 8.1: the device watcher's.
TEST_P(ForgottenBridgeTest, TheSearchNeverEndsADiscoveryTheLibrarysWatcherHolds) {
    forget();
    manager()->startScan();
    ASSERT_TRUE(eventually([&] { return calls("StartDiscovery") == 1; }));
    // The search joins the watcher's discovery and ends when the bridge is heard; the watcher's
    // discovery goes on. (The attempt that opens the bridge comes after any StopDiscovery.)
    attempt();
    bluez.bridge(addressText(address), "KV-BLE Studio");
    const int connected = host.count(7, windows8 ? 4 : 2);
    ASSERT_TRUE(eventually([&] {
        attempt();
        return host.count(7, windows8 ? 4 : 2) > connected;
    }));
    EXPECT_EQ(calls("StartDiscovery"), 1u);
    EXPECT_EQ(calls("StopDiscovery"), 0u);
    manager()->stopScan();
    ASSERT_TRUE(eventually([&] { return calls("StopDiscovery") == 1; }));

    // The other way round: a watcher that comes and goes during a search leaves its discovery.
    run(4, 14, nullptr, bridge);
    ASSERT_TRUE(bluez.ctl("remove-device " + addressText(address)));
    attempt();
    ASSERT_TRUE(eventually([&] { return calls("StartDiscovery") == 2; }));
    manager()->startScan();
    manager()->stopScan();
    attempt(); // a lookup after the watcher's end, so that its StopDiscovery would show
    EXPECT_EQ(calls("StopDiscovery"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Libraries, ForgottenBridgeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Windows8" : "Windows10";
                         });

INSTANTIATE_TEST_SUITE_P(Libraries, BridgeLibraryTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Windows8" : "Windows10";
                         });

} // namespace
} // namespace bluezBridgeLibraryTest
