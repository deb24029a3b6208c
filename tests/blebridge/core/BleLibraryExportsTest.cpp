// The bridge library's C boundary: results for null and unknown handles, task kinds, bridge
// properties, product names, independent instances and the bridge registry.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "BleLibraryFixture.h"

namespace bleTest {
namespace {

using iotBtWindows::BridgeDevice;

using ExportsTest = BleLibraryFixture;

TEST_F(ExportsTest, NullHandleAndUnknownTaskKinds) {
    EXPECT_EQ(lib.addProduct(nullptr, 1, 2, "KV"), 3);
    const KvIotBleExecuteTaskFn executes[] = {lib.executeCoreTask, lib.executeRxTxTask,
                                              lib.executeUiTask};
    for (KvIotBleExecuteTaskFn execute : executes) {
        EXPECT_EQ(execute(nullptr, 4, 11, nullptr, 0, nullptr), 3);
        EXPECT_EQ(execute(nullptr, 9, 0, nullptr, 0, nullptr), 3);
        for (int32_t kind : {0, 1, 2, 3, 5, 9, 12, -1, 1 << 30}) {
            EXPECT_EQ(execute(api, kind, 2, nullptr, 0, nullptr), 4) << "kind " << kind;
        }
    }
    EXPECT_TRUE(host.snapshot().empty());
}

TEST_F(ExportsTest, CoreAndUiDispatchersTakeEveryKindAndDoNothing) {
    BridgeDevice* bridge = newBridge(api, 0xA1, "KV-1");
    for (KvIotBleExecuteTaskFn execute : {lib.executeCoreTask, lib.executeUiTask}) {
        EXPECT_EQ(execute(api, 6, 2, bridge, 0, nullptr), 0);
        EXPECT_EQ(execute(api, 7, 1, nullptr, 0, bridge), 0);
        EXPECT_EQ(execute(api, 4, 11, nullptr, 0, nullptr), 0);
        EXPECT_EQ(execute(api, 8, 2, nullptr, 0, bridge), 0);
    }
    EXPECT_TRUE(contextOf(api)->bridges.empty());
    EXPECT_EQ(contextOf(api)->currentBridge, nullptr);
    EXPECT_EQ(world.watcherStarts(), 0);
    EXPECT_TRUE(host.snapshot().empty());
}

TEST_F(ExportsTest, RxTxCodesWithoutARouteDoNothing) {
    BridgeDevice* bridge = newBridge(api, 0xA1, "KV-1");
    struct Case {
        int32_t kind;
        int32_t code;
    };
    // Status 2, Insert 3, Init 6, and codes no route names.
    const Case cases[] = {{8, 2}, {6, 3}, {4, 6}, {8, 1}, {6, 0}, {6, 5}, {7, 0}, {7, 4}, {4, 13}};
    for (const Case& c : cases) {
        EXPECT_EQ(run(api, c.kind, c.code, bridge, bridge), 0) << c.kind << "/" << c.code;
    }
    EXPECT_TRUE(contextOf(api)->bridges.empty());
    EXPECT_EQ(bridge->hostId.load(), 0);
    EXPECT_TRUE(host.snapshot().empty());
}

TEST_F(ExportsTest, BridgeExportsTreatNullForeignAndFreedBridgesAlike) {
    // A duplicate address: the second object is freed by the registration.
    BridgeDevice* first = newBridge(api, 0xB1, "KV-1");
    BridgeDevice* duplicate = newBridge(api, 0xB1, "KV-1");
    registerBridge(api, first);
    registerBridge(api, duplicate);
    int notABridge[16] = {};
    void* const bridges[] = {nullptr, notABridge, duplicate};
    for (void* bridge : bridges) {
        const uint8_t frame[] = {0x02, 0x01};
        EXPECT_EQ(lib.write(bridge, sizeof(frame), frame), 0);
        EXPECT_EQ(lib.writeAndListen(bridge, sizeof(frame), frame), 0);
        size_t size = 99;
        uint8_t* data = nullptr;
        EXPECT_EQ(lib.bridgeGet(bridge, 3, &size, &data), 3);
        EXPECT_EQ(size, 99u);
        EXPECT_EQ(data, nullptr);
        // As a task's owner or data it names no bridge either.
        EXPECT_EQ(run(api, 7, 1, nullptr, bridge), 0);
        EXPECT_EQ(run(api, 6, 2, bridge, nullptr), 0);
        EXPECT_EQ(run(api, 4, 14, nullptr, bridge), 0);
    }
    EXPECT_EQ(contextOf(api)->currentBridge, nullptr);
    EXPECT_EQ(contextOf(api)->bridges.size(), 1u);
    EXPECT_EQ(world.deviceLookups(), 0);
    EXPECT_TRUE(world.writes().empty());
    EXPECT_EQ(notABridge[0], 0);
}

TEST_F(ExportsTest, PropertiesByIdPointIntoTheBridge) {
    BridgeDevice* bridge = newBridge(api, 0x0000112233445566ULL, "KV-Studio");
    struct Case {
        uint32_t id;
        int32_t result;
        Bytes bytes;
    };
    Bytes name(32, 0);
    std::memcpy(name.data(), "KV-Studio", 9);
    const Case cases[] = {
        {0, 4, {}},
        {1, 4, {}},
        {5, 4, {}},
        {0xFFFFFFFFu, 4, {}},
        {2, 0, {1}},
        {3, 0, name},
        {4, 0, {0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        size_t size = 0;
        uint8_t* data = nullptr;
        ASSERT_EQ(lib.bridgeGet(bridge, c.id, &size, &data), c.result) << "id " << c.id;
        if (c.result == 0) {
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(Bytes(data, data + size), c.bytes) << "id " << c.id;
        } else {
            EXPECT_EQ(data, nullptr);
        }
    }
}

TEST_F(ExportsTest, SettingAPropertyCutsOrPadsToItsSize) {
    BridgeDevice* bridge = newBridge(api, 0xC1, "");
    struct Case {
        int32_t id;
        size_t length;
        int32_t result;
    };
    const Case cases[] = {{3, 40, 2}, {3, 5, 2}, {3, 32, 0}, {3, 0, 2}, {2, 1, 0}, {2, 2, 2},
                          {4, 8, 0},  {4, 3, 2}, {0, 1, 4},  {1, 1, 4}, {5, 1, 4}};
    for (const Case& c : cases) {
        Bytes input(c.length);
        for (size_t i = 0; i < c.length; ++i) {
            input[i] = static_cast<uint8_t>(0x41 + i);
        }
        ASSERT_EQ(bridge->setPropertyBytes(c.id, c.length, input.data()), c.result);
        if (c.result == 4) {
            continue;
        }
        size_t size = 0;
        uint8_t* data = nullptr;
        ASSERT_EQ(lib.bridgeGet(bridge, static_cast<uint32_t>(c.id), &size, &data), 0);
        Bytes expected(size, 0);
        std::copy_n(input.begin(), std::min(size, c.length), expected.begin());
        EXPECT_EQ(Bytes(data, data + size), expected) << c.id << " with " << c.length;
    }
    EXPECT_EQ(bridge->setPropertyWideString(3, L"AB\u0143"), 2);
    uint8_t* data = nullptr;
    size_t size = 0;
    lib.bridgeGet(bridge, 3, &size, &data);
    EXPECT_EQ(Bytes(data, data + 4), (Bytes{'A', 'B', 0x43, 0}));
}

TEST_F(ExportsTest, ProductNamesByIdAreReplacedAndInstancesAreIndependent) {
    HostRecord otherHost;
    void* other = makeInstance(&otherHost);
    ASSERT_NE(other, api);
    EXPECT_EQ(lib.addProduct(api, 3, 2, "AB"), 0);
    EXPECT_EQ(lib.addProduct(api, 3, 3, "ABC"), 0);
    EXPECT_EQ(lib.addProduct(api, 5, 0, ""), 0);
    EXPECT_EQ(lib.addProduct(other, 3, 2, "XY"), 0);
    EXPECT_EQ(contextOf(api)->products, (std::map<int32_t, std::string>{{3, "ABC"}, {5, ""}}));
    EXPECT_EQ(contextOf(other)->products, (std::map<int32_t, std::string>{{3, "XY"}}));

    BridgeDevice* mine = newBridge(api, 0xD1, "KV");
    registerBridge(api, mine);
    // The other instance does not take this instance's bridge as data or owner.
    registerBridge(other, mine);
    EXPECT_EQ(run(other, 7, 1, nullptr, mine), 0);
    EXPECT_EQ(contextOf(api)->bridges.size(), 1u);
    EXPECT_TRUE(contextOf(other)->bridges.empty());
    EXPECT_EQ(contextOf(other)->currentBridge, nullptr);
    EXPECT_NE(contextOf(api), contextOf(other));
    EXPECT_TRUE(otherHost.snapshot().empty());
    // Each instance counts its own packet sequence.
    EXPECT_EQ(static_cast<iotBtWindows::BleManager*>(other)->sequence, 255);
}

TEST_F(ExportsTest, ANameThatCannotBeStoredIsRefusedAndStoresNothing) {
    // A null name of some length would be stored as the empty name, which claims every bridge
    // (3); a length beyond any allocation cannot be stored at all (2).
    struct Case {
        const char* what;
        const char* name;
        size_t length;
        int32_t result;
    };
    const Case cases[] = {
        {"null name, length 3", nullptr, 3, 3},
        {"null name, length SIZE_MAX", nullptr, SIZE_MAX, 3},
        {"length SIZE_MAX", "KV", SIZE_MAX, 2},
        {"length SIZE_MAX / 2", "KV", SIZE_MAX / 2, 2},
    };
    EXPECT_EQ(lib.addProduct(api, 3, 2, "AB"), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(lib.addProduct(api, 3, c.length, c.name), c.result) << c.what;
        EXPECT_EQ(lib.addProduct(api, 7, c.length, c.name), c.result) << c.what;
        EXPECT_EQ(contextOf(api)->products, (std::map<int32_t, std::string>{{3, "AB"}})) << c.what;
    }
    // An empty name, null or not, is still a name.
    EXPECT_EQ(lib.addProduct(api, 7, 0, nullptr), 0);
    EXPECT_EQ(contextOf(api)->products, (std::map<int32_t, std::string>{{3, "AB"}, {7, ""}}));
}

TEST_F(ExportsTest, AReleasedInstanceDisconnectsStopsDiscoveryAndCallsBackNoMore) {
    world.addDevice({0xD1, L"KV-1"});
    ASSERT_EQ(lib.addProduct(api, 1, 3, "KV-"), 0);
    run(api, 4, 11, nullptr, nullptr); // discovery on
    BridgeDevice* bridge = newBridge(api, 0xD1, "KV-1");
    registerBridge(api, bridge);
    connectBridge(api, host, bridge);
    ASSERT_EQ(world.valueChangedSubscribers(0xD1), 1);
    // Before the release both roads reach the host.
    world.notify(0xD1, {0xF9, 1});
    world.advertise(0xD2, {"KV-2"});
    ASSERT_TRUE(host.waitFor(HostCall::Decode, 0, 0));
    ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 6, 2));
    host.clear();

    const int stops = world.watcherStops();
    lib.freeApi(api);
    EXPECT_EQ(world.watcherStops(), stops + 1);
    EXPECT_EQ(world.valueChangedSubscribers(0xD1), 0);
    EXPECT_NE(bridge->state(), 4);
    // Nothing reaches the host any more: no advertisement, no notification, and no task the
    // instance would have answered with (registration executes Insert 3).
    world.notify(0xD1, {0xF9, 2});
    world.advertise(0xD2, {"KV-2"});
    registerBridge(api, newBridge(api, 0xD3, "KV-3"));
    EXPECT_TRUE(host.snapshot().empty());
    // A second release does nothing.
    lib.freeApi(api);
    EXPECT_EQ(world.watcherStops(), stops + 1);
}

TEST_F(ExportsTest, RegistrationKeepsTheFirstObjectOfAnAddressAndAnswersOnce) {
    BridgeDevice* first = newBridge(api, 0xE1, "KV-1");
    BridgeDevice* again = newBridge(api, 0xE1, "KV-1");
    BridgeDevice* second = newBridge(api, 0xE2, "KV-2");
    registerBridge(api, first);
    // Insert 3 was answered with SetHostId nested in the registration.
    EXPECT_EQ(first->hostId.load(), 0x5000);
    registerBridge(api, again);
    registerBridge(api, second);
    EXPECT_EQ(second->hostId.load(), 0x5001);
    // Registering the same object twice frees nothing and answers nothing.
    registerBridge(api, first);

    const auto& bridges = contextOf(api)->bridges;
    EXPECT_EQ(bridges, (std::map<uint64_t, BridgeDevice*>{{0xE1, first}, {0xE2, second}}));
    size_t size = 0;
    uint8_t* data = nullptr;
    EXPECT_EQ(lib.bridgeGet(first, 2, &size, &data), 0);
    EXPECT_EQ(lib.bridgeGet(again, 2, &size, &data), 3); // freed

    std::vector<HostCall> inserts;
    for (const HostCall& call : host.snapshot()) {
        inserts.push_back(call);
    }
    ASSERT_EQ(inserts.size(), 2u);
    for (size_t i = 0; i < inserts.size(); ++i) {
        BridgeDevice* expected = i == 0 ? first : second;
        EXPECT_EQ(inserts[i].kind, HostCall::Execute);
        EXPECT_EQ(inserts[i].type, 6);
        EXPECT_EQ(inserts[i].subtype, 3);
        EXPECT_EQ(inserts[i].a, reinterpret_cast<int64_t>(expected));
        EXPECT_EQ(inserts[i].b, 0);
        EXPECT_EQ(inserts[i].c, 0);
        EXPECT_EQ(inserts[i].d, 0);
        EXPECT_EQ(inserts[i].thread, std::this_thread::get_id());
    }
}

TEST_F(ExportsTest, ABridgeRegisteredBeforeARestartStaysWhenFoundAgain) {
    BridgeDevice* earlier = newBridge(api, 0xE1, "KV-1");
    registerBridge(api, earlier);
    run(api, 4, 11, nullptr, nullptr); // restart: the registry empties, the objects stay
    BridgeDevice* later = newBridge(api, 0xE1, "KV-1");
    registerBridge(api, later);
    // The host's record of the earlier object still points at it.
    registerBridge(api, earlier);

    EXPECT_EQ(contextOf(api)->bridges, (std::map<uint64_t, BridgeDevice*>{{0xE1, later}}));
    size_t size = 0;
    uint8_t* data = nullptr;
    ASSERT_EQ(lib.bridgeGet(earlier, 4, &size, &data), 0);
    EXPECT_EQ(Bytes(data, data + size), (Bytes{0xE1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(earlier->hostId.load(), 0x5000);
    EXPECT_EQ(later->hostId.load(), 0x5001);
}

TEST_F(ExportsTest, TasksAboutABridgeCarryTheHostRecordOfIt) {
    world.addDevice({0xF1, L"KV-1"});
    BridgeDevice* bridge = newBridge(api, 0xF1, "KV-1");
    registerBridge(api, bridge);
    host.clear();
    bridge->connect();
    HostCall ready;
    ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 7, 2, &ready));
    EXPECT_EQ(ready.a, 0);
    EXPECT_EQ(ready.b, 0);
    EXPECT_EQ(ready.c, 0x5000);
    EXPECT_EQ(ready.d, 0);
    // Enqueued by the completion, on a thread of the platform layer.
    EXPECT_NE(ready.thread, std::this_thread::get_id());
    EXPECT_EQ(bridge->state(), 1);
}

} // namespace
} // namespace bleTest
