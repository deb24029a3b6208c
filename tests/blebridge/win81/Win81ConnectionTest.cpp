// Connecting a bridge on Windows 8.1: the service opened from the device id, discovery run to
// its end on the calling thread, and the fall back to DeviceReady on every failure.

#include <thread>

#include "Win81LibraryFixture.h"

namespace win81Test {
namespace {

using fakeWatcherWorld::DescriptorOutcome;
using fakeWatcherWorld::DescriptorWrite;
using fakeWatcherWorld::DeviceSetup;
using iotBtWindows::BridgeDevice;
using Value = iotBtWindows::ble::GattClientCharacteristicConfigurationDescriptorValue;

// Drives the library through connecting, failing, dropping and reconnecting, and checks three
// things after each step: the bridge's state, the calls the host recorded, and the opens and
// descriptor writes the fake World recorded. Tests get a bridge from registeredBridge, then hand
// tasks to the library with run or send a frame with lib.write. State 4 goes with a Notify write
// and one subscriber, state 1 with none. Host and World records pile up until cleared, so each
// expected count depends on where a test last called host.clear() or world.reset().
std::vector<Value> values(const std::vector<DescriptorWrite>& writes) {
    std::vector<Value> result;
    for (const DescriptorWrite& write : writes) {
        result.push_back(write.value);
    }
    return result;
}

// connected() hands back whatever registeredBridge gave, null included, and does not check that
// the connection succeeded. Callers assert both the pointer and state 4 before going on.
struct Win81Connection : Win81LibraryFixture {
    // The bridge connected through a connect request, as a selection in the host makes it.
    BridgeDevice* connected(const DeviceSetup& setup) {
        BridgeDevice* bridge = registeredBridge(setup);
        if (bridge != nullptr) {
            run(7, 1, nullptr, bridge);
        }
        return bridge;
    }
};

TEST_F(Win81Connection, SelectingANewBridgeConnectsItBeforeTheConnectRequestReturns) {
    const DeviceSetup device = bridgeDevice();
    BridgeDevice* bridge = registeredBridge(device);
    ASSERT_NE(bridge, nullptr);

    run(7, 1, nullptr, bridge);

    // Everything happened inside the call: Scan 2 executed on this thread, the discovery it
    // ran, and Scan 4 queued.
    const auto ready = host.of(HostCall::Execute, 7, 2);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].thread, std::this_thread::get_id());
    EXPECT_EQ(ready[0].c, reinterpret_cast<int64_t>(bridge));
    const auto connectedCalls = host.of(HostCall::Enqueue, 7, 4);
    ASSERT_EQ(connectedCalls.size(), 1u);
    EXPECT_EQ(connectedCalls[0].c, reinterpret_cast<int64_t>(bridge));
    // Also tells the two routes apart: a first selection executes Scan 2, while a reconnect or a
    // write in DeviceReady enqueues it.
    EXPECT_TRUE(host.of(HostCall::Enqueue, 7, 2).empty()) << "no connect step";
    EXPECT_TRUE(host.of(HostCall::Enqueue, 7, 3).empty());
    EXPECT_TRUE(host.of(HostCall::Execute, 7, 3).empty());
    EXPECT_EQ(bridge->state(), 4);
    EXPECT_EQ(world.serviceOpens(), std::vector<std::wstring>{device.id});
    EXPECT_EQ(values(world.descriptorWrites()), std::vector<Value>{Value::Notify});
    EXPECT_EQ(world.valueChangedSubscribers(device.id), 1);

    // Frames now reach the write characteristic.
    const uint8_t poll[] = {0x02};
    lib.write(bridge, sizeof(poll), poll);
    // Read without a wait: lib.write returns after the operation has completed, and the fake
    // records the write before completing it.
    const auto writes = world.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].bytes, Bytes{0x02});
}

// descriptorWrites holds the expected values in order. It is empty where discovery ends before a
// notify characteristic has been stored, as there is then nothing to disable.
struct FailureCase {
    const char* label;
    DeviceSetup setup;
    std::vector<Value> descriptorWrites;
};

// Starts from a device that connects and changes one property, so each case has a single cause of
// failure. The parameter is a plain function pointer, so the lambdas passed in cannot capture.
DeviceSetup failing(void (*change)(DeviceSetup&)) {
    DeviceSetup setup = Win81LibraryFixture::bridgeDevice();
    change(setup);
    return setup;
}

TEST_F(Win81Connection, AFailedDiscoveryEndsInDeviceReadyWithNothingSent) {
    const FailureCase cases[] = {
        {"no service for the id", failing([](DeviceSetup& s) { s.serviceFound = false; }), {}},
        {"opening the service fails", failing([](DeviceSetup& s) { s.openFails = true; }), {}},
        {"another service", failing([](DeviceSetup& s) { s.bridgeService = false; }), {}},
        {"no notify characteristic",
         failing([](DeviceSetup& s) { s.hasNotifyCharacteristic = false; }),
         {}},
        // The notify characteristic was stored, so the disconnect disables it again.
        {"no write characteristic",
         failing([](DeviceSetup& s) { s.hasWriteCharacteristic = false; }),
         {Value::None}},
        {"descriptor status not Success",
         failing([](DeviceSetup& s) { s.notifyOutcome = DescriptorOutcome::Unreachable; }),
         {Value::Notify, Value::None}},
        {"descriptor write error",
         failing([](DeviceSetup& s) { s.notifyOutcome = DescriptorOutcome::Error; }),
         {Value::Notify, Value::None}},
    };
    // Seven rounds give 10 to 16, always two digits, which together with e4f3c5a1b2 makes the
    // twelve digits of an address.
    int n = 0;
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, writes from the round before would be counted in the comparison with
        // c.descriptorWrites.
        world.reset();
        DeviceSetup setup = c.setup;
        // A bridge of its own each time: a registered address is not registered again.
        setup.id = L"BTHLEDevice#{6e400001}_e4f3c5a1b2" + std::to_wstring(10 + n++) + L"#8&2a";
        BridgeDevice* bridge = registeredBridge(setup);
        ASSERT_NE(bridge, nullptr);

        // Discovery is started directly, without a connect request, so no Scan 2 is recorded on
        // the way and the host log can be expected to be empty. That check also counts on
        // registeredBridge leaving an empty log, since the frame written at the end of each round
        // enqueues a task.
        run(7, 2, nullptr, bridge); // Scan 2 handed back: discovery

        EXPECT_EQ(bridge->state(), 1);
        EXPECT_TRUE(host.snapshot().empty()) << "a failure is reported to nobody";
        // A failed enable gives two entries, Notify and None: the fake records the attempt before
        // it fails, and the None after it succeeds.
        EXPECT_EQ(values(world.descriptorWrites()), c.descriptorWrites);
        EXPECT_EQ(world.valueChangedSubscribers(setup.id), 0);
        // Nothing was opened for writing: a frame starts a connection instead.
        const uint8_t frame[] = {0x02};
        // Proves that state 1 is a working DeviceReady and not a dead end: the frame itself is not
        // sent, but one Scan 2 is queued.
        lib.write(bridge, sizeof(frame), frame);
        EXPECT_TRUE(world.writes().empty());
        EXPECT_EQ(host.of(HostCall::Enqueue, 7, 2).size(), 1u);
    }
}

TEST_F(Win81Connection, AWriteInDeviceReadyStartsAConnection) {
    const DeviceSetup device = bridgeDevice();
    BridgeDevice* bridge = registeredBridge(device);
    ASSERT_NE(bridge, nullptr);

    const uint8_t frame[] = {0x05};
    lib.write(bridge, sizeof(frame), frame);
    EXPECT_TRUE(world.writes().empty()) << "the frame is dropped";
    EXPECT_TRUE(world.serviceOpens().empty()) << "connecting makes no platform call";
    // Enqueued, not executed, so nothing more happens until the host hands the task back. That is
    // why the state is still 1 here.
    const auto ready = host.of(HostCall::Enqueue, 7, 2);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].c, reinterpret_cast<int64_t>(bridge));
    EXPECT_EQ(bridge->state(), 1);

    // c carries the bridge through the host and comes back as the owner. This is the step that
    // opens the service and reaches state 4.
    run(7, 2, nullptr, reinterpret_cast<void*>(ready[0].c));
    EXPECT_EQ(bridge->state(), 4);
    EXPECT_EQ(host.of(HostCall::Enqueue, 7, 4).size(), 1u);
    EXPECT_EQ(world.serviceOpens().size(), 1u);
}

// The World is not reset in between, so its records cover both connections: opens go from 1 to 2,
// and the descriptor writes grow from Notify to Notify, None, Notify. The host log is cleared
// after the first connection and shows the second alone.
TEST_F(Win81Connection, AConnectRequestForTheConnectedBridgeRunsAWholeNewDiscovery) {
    const DeviceSetup device = bridgeDevice();
    BridgeDevice* bridge = connected(device);
    ASSERT_NE(bridge, nullptr);
    ASSERT_EQ(bridge->state(), 4);
    host.clear();

    run(7, 1, nullptr, bridge);

    // Connect from Connected: disconnect (notifications off, state 1) and Scan 2 queued.
    EXPECT_EQ(bridge->state(), 1);
    EXPECT_EQ(values(world.descriptorWrites()), (std::vector<Value>{Value::Notify, Value::None}));
    EXPECT_EQ(world.valueChangedSubscribers(device.id), 0);
    EXPECT_TRUE(host.of(HostCall::Execute, 7, 2).empty());
    ASSERT_EQ(host.of(HostCall::Enqueue, 7, 2).size(), 1u);
    EXPECT_TRUE(host.of(HostCall::Enqueue, 7, 4).empty());

    // Plays the host handing back the queued Scan 2. Until then the bridge stays disconnected,
    // with no subscriber left from the first connection.
    run(7, 2, nullptr, bridge);
    EXPECT_EQ(bridge->state(), 4);
    EXPECT_EQ(world.serviceOpens().size(), 2u) << "the service is opened anew";
    EXPECT_EQ(values(world.descriptorWrites()),
              (std::vector<Value>{Value::Notify, Value::None, Value::Notify}));
    EXPECT_EQ(world.valueChangedSubscribers(device.id), 1);
    EXPECT_EQ(host.of(HostCall::Enqueue, 7, 4).size(), 1u);
}

TEST_F(Win81Connection, ScanTwoForAConnectedBridgeReportsItConnectedAgain) {
    BridgeDevice* bridge = connected(bridgeDevice());
    ASSERT_NE(bridge, nullptr);
    host.clear();

    run(7, 2, nullptr, bridge);
    // The report comes through Execute here, not Enqueue as after a discovery. The open count
    // stays at 1, which shows that no discovery ran.
    EXPECT_EQ(host.of(HostCall::Execute, 7, 4).size(), 1u);
    EXPECT_EQ(world.serviceOpens().size(), 1u);
    EXPECT_EQ(bridge->state(), 4);

    // Scan 3 never comes from this library; handed back anyway, it changes nothing.
    run(7, 3, nullptr, bridge);
    EXPECT_EQ(bridge->state(), 4);
}

// event receives the fixture and the connected bridge. Two of the cases leave the bridge unused,
// because they drop it indirectly.
struct DisconnectCase {
    const char* label;
    void (*event)(Win81Connection& test, BridgeDevice* bridge);
};

TEST_F(Win81Connection, EveryDisconnectLeavesTheBridgeReadyToOpenAgain) {
    const DisconnectCase cases[] = {
        {"disconnect task", [](Win81Connection& t, BridgeDevice* b) { t.run(4, 14, nullptr, b); }},
        {"restart of the scan",
         [](Win81Connection& t, BridgeDevice*) { t.run(4, 11, nullptr, nullptr); }},
        {"connect request for another bridge",
         [](Win81Connection& t, BridgeDevice*) {
             DeviceSetup other = bridgeDevice();
             // An address of its own, so that a second bridge is registered instead of the first
             // being met again.
             other.id = L"BTHLEDevice#{6e400001}_0a0b0c0d0e0f#1";
             t.run(7, 1, nullptr, t.registeredBridge(other));
         }},
    };
    int n = 0;
    for (const DisconnectCase& c : cases) {
        SCOPED_TRACE(c.label);
        world.reset();
        DeviceSetup device = bridgeDevice();
        device.id = L"BTHLEDevice#{6e400001}_e4f3c5a1b2" + std::to_wstring(20 + n++) + L"#1";
        BridgeDevice* bridge = connected(device);
        ASSERT_NE(bridge, nullptr);
        ASSERT_EQ(bridge->state(), 4);
        // Drops the calls made while connecting, which name this bridge in c and would fail the
        // loop at the end of the round.
        host.clear();

        c.event(*this, bridge);

        EXPECT_EQ(bridge->state(), 1);
        std::vector<Value> written;
        // Filtered by device id because the case with another bridge puts a second device into the
        // same World, whose own descriptor writes would otherwise join the list.
        for (const DescriptorWrite& write : world.descriptorWrites()) {
            if (write.id == device.id) {
                written.push_back(write.value);
            }
        }
        EXPECT_EQ(written, (std::vector<Value>{Value::Notify, Value::None}));
        EXPECT_EQ(world.valueChangedSubscribers(device.id), 0);
        // The id is what the service is opened with, so a bridge that lost this record could not
        // connect again.
        EXPECT_EQ(bridge->deviceInformation->id(), device.id) << "the device record stays";
        for (const HostCall& call : host.snapshot()) {
            EXPECT_NE(call.c, reinterpret_cast<int64_t>(bridge))
                << "task " << call.type << "/" << call.subtype << " about the dropped bridge";
        }
    }
}

// writesFail affects value writes alone, so discovery succeeds both times and the failure first
// shows when a frame is sent.
TEST_F(Win81Connection, AFailedGattWriteReconnects) {
    DeviceSetup device = bridgeDevice();
    device.writesFail = true;
    BridgeDevice* bridge = connected(device);
    ASSERT_NE(bridge, nullptr);
    ASSERT_EQ(bridge->state(), 4);
    host.clear();

    const uint8_t frame[] = {0x02};
    lib.write(bridge, sizeof(frame), frame);

    // The write's completion reconnected before the write returned: disconnect, Scan 2.
    EXPECT_EQ(world.writes().size(), 1u);
    EXPECT_EQ(bridge->state(), 1);
    EXPECT_EQ(values(world.descriptorWrites()), (std::vector<Value>{Value::Notify, Value::None}));
    const auto ready = host.of(HostCall::Enqueue, 7, 2);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].c, reinterpret_cast<int64_t>(bridge));

    run(7, 2, nullptr, bridge);
    EXPECT_EQ(bridge->state(), 4);
    // One open for the first connection and one for the recovery.
    EXPECT_EQ(world.serviceOpens().size(), 2u);
}

} // namespace
} // namespace win81Test
