// The Windows 10 connection, row by row of its state table: opening by address, the uncached
// discovery on the platform's threads, DiscoveryDone on success and on every kind of failure,
// finishing, reconnecting after a failed write, and discoveries that a disconnect superseded
// while their completions were still on the way.

#include <algorithm>
#include <chrono>
#include <thread>

#include "BleLibraryFixture.h"

namespace bleTest {
namespace {

using fakeBleWorld::DescriptorWrite;
using fakeBleWorld::DeviceSetup;
using fakeBleWorld::GattStep;
using iotBtWindows::BridgeConnectionState;
using iotBtWindows::BridgeDevice;
using iotBtWindows::ble::BluetoothCacheMode;
using iotBtWindows::ble::GattClientCharacteristicConfigurationDescriptorValue;
using iotBtWindows::ble::GattCommunicationStatus;

// A Bluetooth address has 48 bits, so the upper 16 bits of the 64 stay zero.
constexpr uint64_t kBridge = 0x0000C0FFEE00A001ULL;
constexpr uint64_t kOther = 0x0000C0FFEE00A002ULL;

// Each test plays the host by hand: run passes a task to the library, host records what the
// library sends, and world supplies the platform's answers. In tasks of type 7, subtype 1 is the
// connect request, 2 DeviceReady, 3 DiscoveryDone and 4 BridgeConnected. States are compared as
// numbers: 0 Idle, 1 DeviceReady, 3 NotifyEnabled, 4 Connected, 5 Failed.
struct ConnectionTest : BleLibraryFixture {
    BridgeDevice* bridge = nullptr;

    // Reaches only the instance that api names at the end; a table test that scans in several
    // cases has to stop the scan in each of them.
    void TearDown() override { contextOf(api)->bleManager->stopScan(); }

    // A new world and library instance, for one case of a table.
    void freshCase() {
        // The log is cleared before the new instance is made, so whatever that instance sends is
        // kept. Bridges of the previous case belong to the old instance and must be registered
        // anew.
        world.reset();
        host.clear();
        api = makeInstance(&host);
    }

    // A registered bridge for the address (the world may or may not know a device for it).
    BridgeDevice* registered(uint64_t address) {
        BridgeDevice* made = newBridge(api, address, "KV-1");
        registerBridge(api, made);
        EXPECT_NE(made->hostId.load(), 0);
        return made;
    }

    // The kind separates tasks queued for later (Enqueue) from those the library runs through the
    // host at once (Execute).
    int count(int32_t type, int32_t subtype, HostCall::Kind kind = HostCall::Enqueue) {
        const auto calls = host.snapshot();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const HostCall& c) {
            return c.kind == kind && c.type == type && c.subtype == subtype;
        }));
    }

    // Connects and hands DeviceReady back: the discovery runs on the platform's threads.
    void startDiscovery(BridgeDevice* target) {
        // Clearing first makes the waits and counts that follow see only tasks of this discovery.
        // A failed ASSERT leaves just this helper, not the calling test.
        host.clear();
        target->connect();
        ASSERT_EQ(target->state(), 1);
        HostCall ready;
        ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 7, 2, &ready));
        EXPECT_EQ(ready.c, target->hostId.load());
        run(api, 7, 2, nullptr, target);
    }

    // Waits (bounded) until a completion of the step is held back.
    bool heldBack(GattStep step) {
        // At most 1000 polls of 10 ms, so about 10 seconds before giving up.
        for (int i = 0; i < 1000 && world.held(step) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return world.held(step) > 0;
    }

    // Counts the writes of every device since the last reset or clearRecords, without looking at
    // the address.
    int notifyWrites(GattClientCharacteristicConfigurationDescriptorValue value) {
        const auto writes = world.descriptorWrites();
        return static_cast<int>(
            std::count_if(writes.begin(), writes.end(),
                          [&](const DescriptorWrite& w) { return w.value == value; }));
    }

    // Whether the bridge holds a write characteristic: a raw write reaches the platform then.
    bool writesReachThePlatform(BridgeDevice* target) {
        const size_t before = world.writes().size();
        const uint8_t frame[] = {0x02, 0x01};
        target->writeRaw(sizeof(frame), frame);
        return world.writes().size() > before;
    }
};

TEST_F(ConnectionTest, ABridgeThatIsNotThereStaysIdleAndNothingIsSent) {
    struct Case {
        const char* what;
        bool lookupFails;
    };
    for (const Case& c : {Case{"no device for the address", false}, Case{"lookup error", true}}) {
        SCOPED_TRACE(c.what);
        freshCase();
        world.failDeviceLookups(c.lookupFails);
        BridgeDevice* off = registered(kBridge);
        // Registration sends tasks of its own, which would spoil the check for an empty log.
        host.clear();
        off->connect();
        EXPECT_EQ(world.deviceLookups(), 1);
        EXPECT_EQ(off->state(), 0);
        EXPECT_TRUE(host.snapshot().empty());
        // The host may select it again: another lookup, still nothing.
        off->connect();
        EXPECT_EQ(world.deviceLookups(), 2);
        EXPECT_TRUE(host.snapshot().empty());
    }
}

TEST_F(ConnectionTest, ConnectAndWritesDoNothingWhileOpeningDiscoveringOrWaiting) {
    // The device exists, so a lookup would succeed; the zero lookups at the end therefore show
    // that connect returned early.
    world.addDevice({kBridge, L"KV-1"});
    bridge = registered(kBridge);
    host.clear();
    for (auto state : {BridgeConnectionState::DeviceReady, BridgeConnectionState::Discovering,
                       BridgeConnectionState::NotifyEnabled, BridgeConnectionState::Failed}) {
        SCOPED_TRACE(static_cast<int>(state));
        // The state is forced, without the steps that normally lead to it, so each row tests the
        // state check alone.
        bridge->setState(state);
        bridge->connect();
        const uint8_t frame[] = {0x02, 0x01};
        // The result is 0 although nothing reaches the platform, so callers can't read it as proof
        // of delivery.
        EXPECT_EQ(lib.write(bridge, sizeof(frame), frame), 0);
        EXPECT_EQ(bridge->state(), static_cast<int32_t>(state));
    }
    EXPECT_EQ(world.deviceLookups(), 0);
    EXPECT_TRUE(world.writes().empty());
    EXPECT_TRUE(host.snapshot().empty());
}

TEST_F(ConnectionTest, ADiscoveryLooksUpUncachedEnablesNotifyAndFinishesWhenHandedBack) {
    world.addDevice({kBridge, L"KV-1"});
    bridge = registered(kBridge);
    startDiscovery(bridge);
    HostCall done;
    ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 7, 3, &done));
    // DiscoveryDone is sent from inside the completion chain. Waiting for the chain to return lets
    // a wrongly repeated task show up in the count below.
    world.waitForDiscoveries();
    EXPECT_EQ(done.c, bridge->hostId.load());
    EXPECT_EQ(bridge->state(), 3);
    EXPECT_EQ(count(7, 3), 1);
    // Notifications are already enabled on the device, but the library subscribes only when
    // DiscoveryDone comes back.
    EXPECT_EQ(world.valueChangedSubscribers(kBridge), 0);
    const auto lookups = world.gattLookups();
    ASSERT_EQ(lookups.size(), 3u);
    EXPECT_EQ(lookups[0].step, GattStep::Services);
    EXPECT_EQ(lookups[1].step, GattStep::Characteristics);
    EXPECT_EQ(lookups[2].step, GattStep::EnableNotify);
    EXPECT_EQ(lookups[0].mode, BluetoothCacheMode::Uncached);
    EXPECT_EQ(lookups[1].mode, BluetoothCacheMode::Uncached);
    EXPECT_EQ(notifyWrites(GattClientCharacteristicConfigurationDescriptorValue::Notify), 1);

    run(api, 7, 3, nullptr, bridge);
    EXPECT_EQ(bridge->state(), 4);
    EXPECT_EQ(world.valueChangedSubscribers(kBridge), 1);
    HostCall connected;
    ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 7, 4, &connected));
    EXPECT_EQ(connected.c, bridge->hostId.load());

    // DeviceReady handed back while Connected: BridgeConnected at once, on this thread.
    host.clear();
    // The bridge is still Connected, so no new discovery is needed, and the answer is counted as
    // Execute, not as a queued task.
    run(api, 7, 2, nullptr, bridge);
    EXPECT_EQ(count(7, 4, HostCall::Execute), 1);
    EXPECT_EQ(bridge->state(), 4);
}

TEST_F(ConnectionTest, EveryFailedDiscoverySendsOneDiscoveryDoneThenFallsBackToIdle) {
    struct Case {
        const char* what;
        DeviceSetup setup;
    };
    const auto failing = GattCommunicationStatus::Unreachable;
    // The initializers follow the field order of DeviceSetup, and omitted fields keep their
    // working defaults: {kBridge, L"KV-1", true, false} has the service but no notify
    // characteristic. A field inserted in the middle of that struct would shift the meaning of
    // these rows.
    const Case cases[] = {
        {"no bridge service", {kBridge, L"KV-1", false}},
        {"no notify characteristic", {kBridge, L"KV-1", true, false}},
        {"no write characteristic", {kBridge, L"KV-1", true, true, false}},
        {"services status", {kBridge, L"KV-1", true, true, true, failing}},
        {"characteristics status",
         {kBridge, L"KV-1", true, true, true, GattCommunicationStatus::Success, failing}},
        {"notify descriptor write",
         {kBridge, L"KV-1", true, true, true, GattCommunicationStatus::Success,
          GattCommunicationStatus::Success, GattCommunicationStatus::AccessDenied}},
        {"services lookup error",
         {kBridge, L"KV-1", true, true, true, GattCommunicationStatus::Success,
          GattCommunicationStatus::Success, GattCommunicationStatus::Success, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshCase();
        world.addDevice(c.setup);
        bridge = registered(kBridge);
        startDiscovery(bridge);
        ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 7, 3));
        world.waitForDiscoveries();
        EXPECT_EQ(count(7, 3), 1);
        // Failed lasts until the host hands DiscoveryDone back; only then does the bridge return
        // to Idle and accept a connect again.
        EXPECT_EQ(bridge->state(), 5);
        EXPECT_FALSE(writesReachThePlatform(bridge));

        run(api, 7, 3, nullptr, bridge);
        EXPECT_EQ(bridge->state(), 0);
        EXPECT_EQ(count(7, 4), 0);
        EXPECT_EQ(world.valueChangedSubscribers(kBridge), 0);
    }
}

TEST_F(ConnectionTest, AFailedWriteReconnectsWithAFreshDiscoveryAndConnectsAgain) {
    world.addDevice({kBridge, L"KV-1"});
    bridge = registered(kBridge);
    connectBridge(api, host, bridge);
    // Devices and their GATT objects stay, while the counts restart at zero, so the numbers below
    // belong to the reconnection alone.
    world.clearRecords();

    const auto status = GattCommunicationStatus::Unreachable;
    // Just one write fails, so the write at the end of the test can go through. A null status
    // would make it throw instead.
    world.failWrites(1, &status);
    const uint8_t frame[] = {0x02, 0x01};
    EXPECT_EQ(lib.write(bridge, sizeof(frame), frame), 0);
    // The reconnection ran inside the write: closed, looked up again, DeviceReady sent.
    EXPECT_EQ(notifyWrites(GattClientCharacteristicConfigurationDescriptorValue::None), 1);
    EXPECT_EQ(world.valueChangedSubscribers(kBridge), 0);
    EXPECT_EQ(world.deviceLookups(), 1);
    EXPECT_EQ(bridge->state(), 1);
    ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 7, 2));

    run(api, 7, 2, nullptr, bridge);
    ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 7, 3));
    world.waitForDiscoveries();
    const auto lookups = world.gattLookups();
    // An ASSERT, because the lines below index the first two entries.
    ASSERT_GE(lookups.size(), 2u);
    EXPECT_EQ(lookups[0].mode, BluetoothCacheMode::Uncached);
    EXPECT_EQ(lookups[1].mode, BluetoothCacheMode::Uncached);
    run(api, 7, 3, nullptr, bridge);
    ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 7, 4));
    EXPECT_EQ(bridge->state(), 4);
    EXPECT_TRUE(writesReachThePlatform(bridge));
}

TEST_F(ConnectionTest, AConnectRequestForTheConnectedBridgeRunsAWholeNewDiscovery) {
    world.addDevice({kBridge, L"KV-1"});
    bridge = registered(kBridge);
    connectBridge(api, host, bridge);
    // Set by hand, so that the request names the bridge that is already current.
    contextOf(api)->currentBridge = bridge;
    world.clearRecords();

    run(api, 7, 1, nullptr, bridge);
    EXPECT_EQ(contextOf(api)->currentBridge, bridge);
    EXPECT_EQ(notifyWrites(GattClientCharacteristicConfigurationDescriptorValue::None), 1);
    EXPECT_EQ(world.deviceLookups(), 1);
    EXPECT_EQ(bridge->state(), 1);
    ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 7, 2));
    run(api, 7, 2, nullptr, bridge);
    ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 7, 3));
    world.waitForDiscoveries();
    // The services lookup, the characteristics lookup and the enabling descriptor write. The None
    // write that closed the old connection is not among them.
    EXPECT_EQ(world.gattLookups().size(), 3u);
    EXPECT_EQ(bridge->state(), 3);
}

TEST_F(ConnectionTest, DiscoveryDoneAfterADisconnectLeavesTheBridgeIdle) {
    world.addDevice({kBridge, L"KV-1"});
    bridge = registered(kBridge);
    startDiscovery(bridge);
    ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 7, 3));
    world.waitForDiscoveries();
    ASSERT_EQ(bridge->state(), 3);

    // The bridge is disconnected between the end of discovery and the handing back of
    // DiscoveryDone, so the task handed back below is out of date.
    run(api, 4, 14, nullptr, bridge);
    EXPECT_EQ(bridge->state(), 0);
    // Discovery had enabled notifications on the device, so they must be turned off even though
    // the library never subscribed.
    EXPECT_EQ(notifyWrites(GattClientCharacteristicConfigurationDescriptorValue::None), 1);
    run(api, 7, 3, nullptr, bridge);
    EXPECT_EQ(bridge->state(), 0);
    EXPECT_EQ(count(7, 4), 0);
    EXPECT_EQ(world.valueChangedSubscribers(kBridge), 0);
    EXPECT_FALSE(writesReachThePlatform(bridge));
}

// The host dropped the bridge while a slow GATT step was still on its way: the late
// completion must not bring it back.
TEST_F(ConnectionTest, ALateCompletionOfASupersededDiscoveryChangesNothing) {
    // The ways a host can drop a bridge in mid-discovery: directly, by starting the scan over, or
    // by choosing another bridge.
    enum class Superseder { Disconnect, RestartScan, ConnectAnother };
    struct Case {
        const char* what;
        GattStep step;
        Superseder superseder;
    };
    const Case cases[] = {
        {"services, disconnect", GattStep::Services, Superseder::Disconnect},
        {"characteristics, disconnect", GattStep::Characteristics, Superseder::Disconnect},
        {"notify descriptor, disconnect", GattStep::EnableNotify, Superseder::Disconnect},
        {"services, restart", GattStep::Services, Superseder::RestartScan},
        {"characteristics, another bridge", GattStep::Characteristics, Superseder::ConnectAnother},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshCase();
        world.addDevice({kBridge, L"KV-1"});
        world.addDevice({kOther, L"KV-2"});
        bridge = registered(kBridge);
        BridgeDevice* other = registered(kOther);
        // Restarting the scan and connecting another bridge are not told which bridge to drop, so
        // the context must name it.
        contextOf(api)->currentBridge = bridge;
        // Held before the discovery starts; otherwise the completion could slip through before the
        // bridge is dropped.
        world.hold(c.step);
        startDiscovery(bridge);
        ASSERT_TRUE(heldBack(c.step));

        switch (c.superseder) {
        case Superseder::Disconnect:
            run(api, 4, 14, nullptr, bridge);
            break;
        case Superseder::RestartScan:
            run(api, 4, 11, nullptr, nullptr);
            break;
        case Superseder::ConnectAnother:
            // The other bridge opens its device but gets no DeviceReady back, so it starts no
            // discovery and adds no held completion.
            run(api, 7, 1, nullptr, other);
            EXPECT_EQ(contextOf(api)->currentBridge, other);
            break;
        }
        // Checked before the release: the bridge must be Idle at once, without waiting for the
        // slow step.
        EXPECT_EQ(bridge->state(), 0);
        // One waiting completion, that of the dropped discovery. Releasing also ends the hold, so
        // the reconnection below runs freely.
        EXPECT_EQ(world.release(c.step), 1);
        // The checks below look for things that must not happen, so they mean something only after
        // the late completion has run to its end.
        world.waitForDiscoveries();

        EXPECT_EQ(bridge->state(), 0);
        const auto calls = host.snapshot();
        // The host id is compared too, so that only a DiscoveryDone for the dropped bridge counts.
        EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [&](const HostCall& call) {
            return call.type == 7 && call.subtype == 3 && call.c == bridge->hostId.load();
        }));
        EXPECT_FALSE(writesReachThePlatform(bridge));
        EXPECT_EQ(world.valueChangedSubscribers(kBridge), 0);
        // The RestartScan case leaves a scan running, and the next case replaces the instance that
        // owns it.
        contextOf(api)->bleManager->stopScan();

        // The bridge itself is fine: selected again, it connects.
        contextOf(api)->currentBridge = nullptr;
        // A whole connection on the same bridge object shows that the late completion left nothing
        // behind that blocks a new discovery.
        connectBridge(api, host, bridge);
        EXPECT_TRUE(writesReachThePlatform(bridge));
    }
}

} // namespace
} // namespace bleTest
