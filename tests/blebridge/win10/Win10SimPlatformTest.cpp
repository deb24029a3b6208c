// The Windows 10 bridge library as built, over the simulated studio's Bluetooth LE platform:
// the connection table's rows with the studio's own faults (out of reach, lookups that find
// nothing, a GATT table without the notify characteristic, failing writes and descriptor
// writes, slow GATT lookups). The test plays the core SDK: it records what the library sends
// and hands the scan steps back.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BleManager.h"
#include "blebridge/core/BridgeDevice.h"
#include "korvane/kvIotBle.h"
#include "sim/studio/SimStudio.h"
#include "tests/blebridge/core/BridgeExports.h"
#include "tests/blebridge/core/HostCallLog.h"
#include "tests/blebridge/core/RecordingHost.h"

namespace win10SimTest {
namespace {

using iotBtWindows::BridgeDevice;
using iotSdk::sim::SimBleFailure;
using iotSdk::sim::SimGattRecord;
using iotSdk::sim::SimGattWriteKind;
using iotSdk::sim::SimStudio;

constexpr uint64_t kBridge = 0xC0FFEE5A1001ULL;

using bleTestSupport::HostCall;

struct Library : bleTestSupport::BridgeExports {
    static const Library& instance() {
        static const Library library{load(win10Library(KV_WIN10_LIBRARY_DIR))};
        return library;
    }
};

// Library instances live as long as the process.
std::vector<void*>& keptInstances() {
    static std::vector<void*>* kept = new std::vector<void*>();
    return *kept;
}

struct SimPlatformTest : ::testing::Test {
    const Library& lib = Library::instance();
    SimStudio& studio = SimStudio::instance();
    bleTestSupport::RecordingHost host;
    void* api = nullptr;
    BridgeDevice* bridge = nullptr;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(studio.loadScenarioFile(KV_WIN10_SCENARIO, &error)) << error;
        ASSERT_NE(lib.factoryApi, nullptr);
        host.lib = &lib;
        api = host.create();
        keptInstances().push_back(api);
        ASSERT_EQ(lib.addProduct(api, 200, 6, "KV-BLE"), 0);
        // The bridge as discovery finds it, registered as the core SDK registers it.
        manager()->startScan();
        HostCall found;
        ASSERT_TRUE(host.waitFor(6, 2, 1, &found));
        manager()->stopScan();
        bridge = reinterpret_cast<BridgeDevice*>(found.a);
        run(6, 2, bridge, nullptr);
        ASSERT_NE(bridge->hostId.load(), 0);
        ASSERT_EQ(bridge->address, kBridge);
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
    void fault(SimBleFailure failure, int32_t value) {
        ASSERT_TRUE(studio.setBleFailure(kBridge, failure, value));
    }

    // Connect, hand DeviceReady back, wait for the n-th DiscoveryDone.
    void discover(int nth) {
        const int ready = host.count(7, 2);
        bridge->connect();
        ASSERT_TRUE(host.waitFor(7, 2, ready + 1));
        run(7, 2, nullptr, bridge);
        ASSERT_TRUE(host.waitFor(7, 3, nth));
    }
    // Every CCCD write so far with these two value bytes (01 00 Notify, 00 00 None).
    int descriptorWrites(uint8_t value) {
        int n = 0;
        for (const SimGattRecord& r : studio.gattWrites()) {
            n += r.kind == SimGattWriteKind::Descriptor && r.bytes.size() == 2 &&
                 r.bytes[0] == value;
        }
        return n;
    }
};

TEST_F(SimPlatformTest, ABridgeThatCannotBeOpenedStaysIdleAndNothingIsSent) {
    // Out of reach the lookup fails after the bridge's unreachable delay; a failing lookup
    // finds nothing at once.
    for (bool outOfReach : {true, false}) {
        SCOPED_TRACE(outOfReach ? "out of reach" : "lookup finds nothing");
        if (outOfReach) {
            ASSERT_TRUE(studio.setBleBridgeInReach(kBridge, false));
        } else {
            ASSERT_TRUE(studio.setBleBridgeInReach(kBridge, true));
            fault(SimBleFailure::LookupFails, 1);
        }
        const size_t sent = host.size();
        bridge->connect();
        EXPECT_EQ(bridge->state(), 0);
        EXPECT_EQ(host.size(), sent);
    }
}

TEST_F(SimPlatformTest, FailedDiscoveriesSendOneDiscoveryDoneThenFallBackToIdle) {
    struct Case {
        const char* what;
        SimBleFailure failure;
        int32_t value;
    };
    const Case cases[] = {
        {"no notify characteristic", SimBleFailure::NoNotifyCharacteristic, 1},
        {"notify descriptor write fails", SimBleFailure::DescriptorFailure, 1},
        {"notify descriptor write raises", SimBleFailure::DescriptorFailure, 2},
    };
    int discoveries = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fault(c.failure, c.value);
        discover(++discoveries);
        EXPECT_EQ(bridge->state(), 5);
        run(7, 3, nullptr, bridge);
        EXPECT_EQ(bridge->state(), 0);
        fault(c.failure, 0);
        // A discovery that succeeds: by its DiscoveryDone the failed one's completions have
        // all returned, and none of them sent a second one.
        discover(++discoveries);
        EXPECT_EQ(host.count(7, 3), discoveries);
        EXPECT_EQ(bridge->state(), 3);
        run(4, 14, nullptr, bridge);
    }
    EXPECT_EQ(host.count(7, 4), 0);
}

TEST_F(SimPlatformTest, AFailedWriteReconnectsAndTheBridgeComesUpAgain) {
    discover(1);
    run(7, 3, nullptr, bridge);
    ASSERT_TRUE(host.waitFor(7, 4, 1));
    ASSERT_EQ(bridge->state(), 4);
    EXPECT_TRUE(studio.bleBridgeState(kBridge).notifying);

    fault(SimBleFailure::WritesFailFrom, 1);
    const uint8_t poll[] = {0x05};
    EXPECT_EQ(lib.write(bridge, sizeof(poll), poll), 0);
    // Inside the write: closed (notifications off), looked up anew, DeviceReady sent.
    EXPECT_EQ(bridge->state(), 1);
    EXPECT_EQ(descriptorWrites(0x00), 1);
    ASSERT_TRUE(host.waitFor(7, 2, 2));
    fault(SimBleFailure::WritesFailFrom, 0);
    run(7, 2, nullptr, bridge);
    ASSERT_TRUE(host.waitFor(7, 3, 2));
    run(7, 3, nullptr, bridge);
    ASSERT_TRUE(host.waitFor(7, 4, 2));
    EXPECT_EQ(bridge->state(), 4);
    EXPECT_TRUE(studio.bleBridgeState(kBridge).notifying);
}

TEST_F(SimPlatformTest, AConnectRequestForTheConnectedBridgeDiscoversAnew) {
    discover(1);
    run(7, 3, nullptr, bridge);
    ASSERT_TRUE(host.waitFor(7, 4, 1));
    manager()->context->currentBridge = bridge;
    run(7, 1, nullptr, bridge);
    EXPECT_EQ(bridge->state(), 1);
    ASSERT_TRUE(host.waitFor(7, 2, 2));
    run(7, 2, nullptr, bridge);
    ASSERT_TRUE(host.waitFor(7, 3, 2));
    EXPECT_EQ(bridge->state(), 3);
    manager()->context->currentBridge = nullptr;
}

TEST_F(SimPlatformTest, DiscoveryDoneAfterADisconnectSubscribesNothing) {
    discover(1);
    ASSERT_EQ(bridge->state(), 3);
    run(4, 14, nullptr, bridge);
    run(7, 3, nullptr, bridge);
    EXPECT_EQ(bridge->state(), 0);
    EXPECT_EQ(host.count(7, 4), 0);
    EXPECT_FALSE(studio.bleBridgeState(kBridge).notifying);
}

// A slow bridge: the host drops it while the service lookup is still on its way. The late
// completion must not carry on the dropped discovery.
TEST_F(SimPlatformTest, ALateLookupOfADroppedDiscoveryChangesNothing) {
    fault(SimBleFailure::GattDelayMs, 300);
    bridge->connect();
    ASSERT_TRUE(host.waitFor(7, 2, 1));
    run(7, 2, nullptr, bridge);
    ASSERT_EQ(bridge->state(), 2);
    run(4, 14, nullptr, bridge);
    EXPECT_EQ(bridge->state(), 0);

    // A new discovery, as slow: the dropped one's completions come first.
    discover(1);
    EXPECT_EQ(bridge->state(), 3);
    EXPECT_EQ(host.count(7, 3), 1);
    EXPECT_EQ(descriptorWrites(0x01), 1);
    run(7, 3, nullptr, bridge);
    ASSERT_TRUE(host.waitFor(7, 4, 1));
    EXPECT_EQ(bridge->state(), 4);
}

} // namespace
} // namespace win10SimTest
