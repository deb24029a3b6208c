// The test bridge library loaded by the core SDK's BLE transport, with the core's own task
// handler on the other side: registration, the connection ping-pong, restarts and
// disconnects. The test thread is the core's worker: it runs the worker's turns itself, and
// the library's completions enqueue into the core from the platform layer's threads while it
// waits inside the library.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FakeBleWorld.h"
#include "blebridge/core/BleContext.h"
#include "blebridge/core/BleManager.h"
#include "blebridge/core/BridgeDevice.h"
#include "blebridge/core/Platform.h"
#include "korvane/kvIotSdk.h"
#include "platform/WinLibrary.h"
#include "platform/WinVersion.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskConfigReceive.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/SdkBleLibrary.h"
#include "sdk/transport/SdkBridgeDevice.h"
#include "sdk/transport/SdkTarvexInterfaceBleWindows.h"

namespace bleTest {
namespace {

using iotBtWindows::BleContext;
using iotBtWindows::BridgeDevice;
using iotBtWindows::ble::GattClientCharacteristicConfigurationDescriptorValue;
using iotSdk::SdkBridgeDevice;
using iotSdk::Task;

constexpr uint64_t kFirst = 0x0000C0FFEE000001ULL;
constexpr uint64_t kSecond = 0x0000C0FFEE000002ULL;

// Library instances live as long as the process; the core's records of them go with each
// test's SDK, so the tests keep them.
std::vector<void*>& keptInstances() {
    static std::vector<void*>* kept = new std::vector<void*>();
    return *kept;
}

struct CoreSdkTest : ::testing::Test {
    fakeBleWorld::World& world = fakeBleWorld::World::instance();
    iotSdk::SdkContext* context = nullptr;
    iotSdk::SdkTarvexModule* module = nullptr;
    uint64_t sdk = 0;
    BleContext* library = nullptr;

    void SetUp() override {
        world.reset();
        world.addDevice({kFirst, L"KV-1"});
        world.addDevice({kSecond, L"KV-2"});
        context = iotSdk::SdkFactory::begin();
        module = iotSdk::SdkFactory::finish(context, nullptr);
        sdk = context->sdkHandle;
        iotSdk::win::setSimulatedWindowsVersion(10, 0);
        ASSERT_TRUE(iotSdk::win::setLibraryDirectory(KV_TEST_BLE_DIR));
        auto* link = new iotSdk::SdkTarvexInterfaceBleWindows(context);
        module->interfaces[1] = link;
        ASSERT_EQ(link->open(), 0);
        iotSdk::SdkBleLibrary* ble = context->bleLibrary;
        ASSERT_NE(ble->bleApi, nullptr);
        library = static_cast<iotBtWindows::BleManager*>(ble->bleApi)->context;
        keptInstances().push_back(ble->bleApi);
        ble->bleAddProduct(ble->bleApi, 7, 3, "KV-");
    }

    void TearDown() override {
        // The release stops the library instance's discovery, which outlives the core's.
        iotSdk::SdkFactory::release(context);
        iotSdk::win::setLibraryDirectory("");
    }

    // A task run by the core's RxTx handler at once, on this thread.
    void core(int32_t type, int32_t subtype, int64_t a = 0, int64_t c = 0) {
        kvIotSdk_executeRxTxTask(sdk, type, subtype, a, 0, c, 0);
    }

    // A task given straight to the library, as the core's transport passes it.
    void toLibrary(int32_t type, int32_t subtype, BridgeDevice* owner) {
        iotSdk::SdkBleLibrary* ble = context->bleLibrary;
        ble->bleExecuteRxTxTask(ble->bleApi, type, subtype, nullptr, 0, owner);
    }

    // Runs worker turns until the condition holds (bounded).
    template <typename Condition>
    bool turnsUntil(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            if (!context->rxTxThread->runTurn()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    }

    void drainTurns() {
        while (context->rxTxThread->runTurn()) {
        }
    }

    BridgeDevice* registered(uint64_t address) {
        auto it = library->bridges.find(address);
        return it != library->bridges.end() ? it->second : nullptr;
    }

    SdkBridgeDevice* recordOf(BridgeDevice* bridge) {
        return iotSdk::SdkHandleRegistry::instance().bridge(bridge->hostId.load(), context);
    }

    // Restart (discovery on), both devices advertise, the worker registers them.
    void discoverBoth() {
        core(4, 11);
        ASSERT_EQ(world.watcherStarts(), 1);
        world.advertise(kFirst, {"KV-1"});
        world.advertise(kFirst, {"KV-1"});
        world.advertise(kSecond, {"XX", "KV-2"});
        world.advertise(0xBAD, {"Other"});
        drainTurns();
        ASSERT_EQ(library->bridges.size(), 2u);
    }

    // Selects the bridge through the core and runs the worker until the core has set it up.
    void selectAndConnect(BridgeDevice* bridge) {
        world.clearRecords();
        core(7, 0, 0, bridge->hostId.load());
        ASSERT_TRUE(turnsUntil([&] { return bridge->state() == 4 && !world.writes().empty(); }));
    }
};

TEST_F(CoreSdkTest, EachAddressIsRegisteredOnceAndLearnsItsHostRecordNested) {
    discoverBoth();
    for (uint64_t address : {kFirst, kSecond}) {
        BridgeDevice* bridge = registered(address);
        ASSERT_NE(bridge, nullptr);
        SdkBridgeDevice* record = recordOf(bridge);
        ASSERT_NE(record, nullptr) << std::hex << address;
        EXPECT_EQ(record->nativeHandle, reinterpret_cast<int64_t>(bridge));
        // The core reads the library's properties through the bridge export.
        size_t size = 0;
        uint8_t* data = nullptr;
        ASSERT_EQ(record->getProperty(3, &size, &data), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data)), address == kFirst ? "KV-1" : "KV-2");
    }
    // One bridge run through the core by hand: its host record is known when the call
    // returns, with nothing left queued, so Insert 3 and SetHostId nested in it.
    BridgeDevice* bridge = library->platform->createBridgeDevice();
    bridge->address = 0x0000C0FFEE000003ULL;
    core(6, 2, reinterpret_cast<int64_t>(bridge));
    EXPECT_NE(bridge->hostId.load(), 0);
    EXPECT_NE(recordOf(bridge), nullptr);
    EXPECT_EQ(context->rxTxThread->commandQueue.front(), nullptr);
    EXPECT_EQ(library->bridges.size(), 3u);
}

TEST_F(CoreSdkTest, ReleasingTheSdkStopsItsLibrarysDiscoveryOrItsConnectedBridge) {
    // Discovering, or with a bridge connected (discovery stops at the connect request).
    for (bool connected : {false, true}) {
        if (connected) {
            TearDown();
            SetUp();
        }
        discoverBoth();
        BridgeDevice* bridge = registered(kFirst);
        if (connected) {
            selectAndConnect(bridge);
            ASSERT_EQ(world.valueChangedSubscribers(kFirst), 1);
        }
        const int stops = world.watcherStops();
        const size_t registeredBefore = library->bridges.size();
        iotSdk::SdkFactory::release(context);
        context = nullptr;
        EXPECT_EQ(world.watcherStops(), connected ? stops : stops + 1) << connected;
        EXPECT_EQ(world.valueChangedSubscribers(kFirst), 0) << connected;
        EXPECT_NE(bridge->state(), 4) << connected;
        // A new advertiser is no longer taken up.
        world.advertise(0x0000C0FFEE000004ULL, {"KV-4"});
        EXPECT_EQ(library->bridges.size(), registeredBefore) << connected;
    }
}

TEST_F(CoreSdkTest, SelectingABridgeConnectsItWhileTheWorkerWaitsOnThePlatform) {
    discoverBoth();
    BridgeDevice* bridge = registered(kFirst);
    selectAndConnect(bridge);
    // No bridge was current: discovery stopped.
    EXPECT_EQ(world.watcherStops(), 1);
    EXPECT_EQ(library->currentBridge, bridge);
    EXPECT_EQ(world.deviceLookups(), 1);
    ASSERT_FALSE(world.descriptorWrites().empty());
    EXPECT_EQ(world.descriptorWrites()[0].value,
              GattClientCharacteristicConfigurationDescriptorValue::Notify);
    EXPECT_EQ(world.valueChangedSubscribers(kFirst), 1);
    // The core set the bridge up through the library's write exports.
    for (const auto& write : world.writes()) {
        EXPECT_EQ(write.address, kFirst);
        EXPECT_TRUE(write.withoutResponse);
    }
    size_t size = 0;
    uint8_t* data = nullptr;
    ASSERT_EQ(recordOf(bridge)->getProperty(1, &size, &data), 0);
    EXPECT_EQ(data[0], 1); // connected

    // An empty notification reaches the core's decode as an empty answer.
    while (context->rxTxThread->receiveQueue.pop() != nullptr) {
    }
    world.notify(kFirst, {});
    auto* received =
        static_cast<iotSdk::TaskConfigReceive*>(context->rxTxThread->receiveQueue.front());
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->receivedLength, 0u);
}

TEST_F(CoreSdkTest, ConnectRequestsRestartsAndDisconnects) {
    discoverBoth();
    BridgeDevice* first = registered(kFirst);
    BridgeDevice* second = registered(kSecond);
    selectAndConnect(first);

    // Scan 1 for the current bridge: discovery is not stopped again; it is not ready, so it
    // reconnects (notifications off, a new lookup).
    world.clearRecords();
    core(7, 0, 0, first->hostId.load());
    EXPECT_EQ(world.watcherStops(), 0);
    EXPECT_EQ(library->currentBridge, first);
    ASSERT_EQ(world.descriptorWrites().size(), 1u);
    EXPECT_EQ(world.descriptorWrites()[0].address, kFirst);
    EXPECT_EQ(world.descriptorWrites()[0].value,
              GattClientCharacteristicConfigurationDescriptorValue::None);
    EXPECT_EQ(world.deviceLookups(), 1);
    ASSERT_TRUE(turnsUntil([&] { return first->state() == 4; }));

    // Scan 1 for another bridge: the current one is disconnected, the other becomes current.
    world.clearRecords();
    toLibrary(7, 1, second);
    EXPECT_EQ(library->currentBridge, second);
    EXPECT_EQ(first->state(), 0);
    EXPECT_EQ(world.valueChangedSubscribers(kFirst), 0);
    EXPECT_EQ(world.watcherStops(), 0);
    EXPECT_EQ(world.deviceLookups(), 1);
    EXPECT_EQ(second->state(), 1);

    // Init 14 for a bridge that is not current: it is disconnected, the current one stays.
    toLibrary(4, 14, first);
    EXPECT_EQ(library->currentBridge, second);
    // Init 14 for the current one: no bridge is current.
    toLibrary(4, 14, second);
    EXPECT_EQ(library->currentBridge, nullptr);
    EXPECT_EQ(second->state(), 0);

    // Restart while a bridge is connected: it is disconnected, the registry emptied (the
    // objects stay for the core's records) and discovery runs again.
    selectAndConnect(first);
    world.clearRecords();
    core(4, 11);
    EXPECT_EQ(first->state(), 0);
    EXPECT_EQ(world.valueChangedSubscribers(kFirst), 0);
    EXPECT_EQ(library->currentBridge, nullptr);
    EXPECT_TRUE(library->bridges.empty());
    EXPECT_EQ(world.watcherStarts(), 1);
    EXPECT_EQ(world.watcherStops(), 0);
    size_t size = 0;
    uint8_t* data = nullptr;
    EXPECT_EQ(recordOf(first)->getProperty(4, &size, &data), 0);
    // The same address registers again as a new object.
    world.advertise(kFirst, {"KV-1"});
    drainTurns();
    ASSERT_NE(registered(kFirst), nullptr);
    EXPECT_NE(registered(kFirst), first);
}

} // namespace
} // namespace bleTest
