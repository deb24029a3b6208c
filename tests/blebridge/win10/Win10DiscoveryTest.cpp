// Discovery of the Windows 10 bridge library: advertised Complete Local Names matched against
// the registered product names, the bridge objects and properties that result, and the
// watcher's start and stop.

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BleLibraryFixture.h"

namespace bleTest {
namespace {

using iotBtWindows::BridgeDevice;

struct Product {
    int32_t id;
    std::string name;
};

struct DiscoveryTest : BleLibraryFixture {
    // A watcher left running would report the next test's advertisements to this test's
    // host record.
    void TearDown() override { contextOf(api)->bleManager->stopScan(); }

    void addProducts(void* handle, const std::vector<Product>& products) {
        for (const Product& product : products) {
            ASSERT_EQ(lib.addProduct(handle, product.id, product.name.size(), product.name.data()),
                      0);
        }
    }

    // The bridges the instance reported with BridgeFound, in order.
    static std::vector<BridgeDevice*> found(HostRecord& record) {
        std::vector<BridgeDevice*> bridges;
        for (const HostCall& call : record.snapshot()) {
            if (call.kind == HostCall::Enqueue && call.type == 6 && call.subtype == 2) {
                EXPECT_EQ(call.b, 0);
                EXPECT_EQ(call.c, 0); // no owner
                EXPECT_EQ(call.d, 0);
                bridges.push_back(reinterpret_cast<BridgeDevice*>(call.a));
            }
        }
        return bridges;
    }

    Bytes property(BridgeDevice* bridge, uint32_t id) {
        size_t size = 0;
        uint8_t* data = nullptr;
        EXPECT_EQ(lib.bridgeGet(bridge, id, &size, &data), 0);
        return data != nullptr ? Bytes(data, data + size) : Bytes();
    }
};

TEST_F(DiscoveryTest, NamesMatchAsBytePrefixesFirstProductByIdWins) {
    struct Case {
        const char* what;
        std::vector<Product> products;
        std::vector<std::string> advertised;
        // The matched product's low byte, per bridge reported.
        Bytes matched;
    };
    const Case cases[] = {
        {"lower id first", {{5, "ABC"}, {3, "AB"}}, {"ABCD"}, {3}},
        {"section shorter than the name", {{5, "ABC"}}, {"AB"}, {}},
        {"case matters", {{5, "ABC"}}, {"abcd"}, {}},
        {"empty name matches every name", {{7, ""}}, {"anything", ""}, {7, 7}},
        {"low byte of the id", {{0x1234, "KV"}}, {"KV-1"}, {0x34}},
        {"each section on its own", {{3, "AB"}}, {"XY", "AB-2", "AB-3"}, {3, 3}},
        {"bytes above 0x7F", {{9, "\xC3\xA9t"}}, {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T"}, {9}},
        {"no product registered", {}, {"ABCD"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostRecord record;
        void* handle = makeInstance(&record);
        addProducts(handle, c.products);
        contextOf(handle)->bleManager->startScan();
        world.advertise(0xA1, c.advertised);
        contextOf(handle)->bleManager->stopScan();
        const std::vector<BridgeDevice*> bridges = found(record);
        ASSERT_EQ(bridges.size(), c.matched.size());
        for (size_t i = 0; i < bridges.size(); ++i) {
            EXPECT_EQ(property(bridges[i], 2), Bytes{c.matched[i]});
            EXPECT_EQ(bridges[i]->state(), 0);
            EXPECT_EQ(bridges[i]->address, 0xA1u);
        }
    }
}

TEST_F(DiscoveryTest, NameIsCutOrPaddedTo32AndAddressGoesLeastSignificantFirst) {
    addProducts(api, {{1, "KV"}});
    const std::string longName = "KV" + std::string(38, 'x');
    const std::string shortName = "KV-STUDIO1";
    contextOf(api)->bleManager->startScan();
    world.advertise(0x0102030405060708ULL, {longName});
    world.advertise(0x0000A1B2C3D4E5F6ULL, {shortName});
    const std::vector<BridgeDevice*> bridges = found(host);
    ASSERT_EQ(bridges.size(), 2u);

    EXPECT_EQ(property(bridges[0], 3), Bytes(longName.begin(), longName.begin() + 32));
    Bytes padded(shortName.begin(), shortName.end());
    padded.resize(32, 0);
    EXPECT_EQ(property(bridges[1], 3), padded);
    EXPECT_EQ(property(bridges[0], 4), (Bytes{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(property(bridges[1], 4), (Bytes{0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0x00, 0x00}));
}

TEST_F(DiscoveryTest, EveryAdvertisementIsANewObjectAndRegistrationKeepsOnePerAddress) {
    addProducts(api, {{1, "KV"}});
    contextOf(api)->bleManager->startScan();
    // Two matching sections in one advertisement, then the same bridge advertising again.
    world.advertise(0xB1, {"KV-1", "KV-1b"});
    world.advertise(0xB1, {"KV-1"});
    const std::vector<BridgeDevice*> bridges = found(host);
    ASSERT_EQ(bridges.size(), 3u);
    EXPECT_NE(bridges[0], bridges[1]);
    EXPECT_NE(bridges[1], bridges[2]);
    for (BridgeDevice* bridge : bridges) {
        registerBridge(api, bridge);
    }
    int registered = 0;
    for (const HostCall& call : host.snapshot()) {
        if (call.kind == HostCall::Execute && call.type == 6 && call.subtype == 3) {
            ++registered;
            EXPECT_EQ(call.a, reinterpret_cast<int64_t>(bridges[0]));
        }
    }
    EXPECT_EQ(registered, 1);
    ASSERT_EQ(contextOf(api)->bridges.size(), 1u);
    EXPECT_EQ(contextOf(api)->bridges.at(0xB1), bridges[0]);
    // The later objects are gone: the exports no longer take them as bridges.
    size_t size = 0;
    uint8_t* data = nullptr;
    EXPECT_EQ(lib.bridgeGet(bridges[1], 3, &size, &data), 3);
    EXPECT_EQ(lib.bridgeGet(bridges[0], 3, &size, &data), 0);
}

TEST_F(DiscoveryTest, StartAndStopFollowTheStateTable) {
    addProducts(api, {{1, "KV"}});
    auto* manager = contextOf(api)->bleManager;
    // Stop while not scanning: nothing reaches the watcher.
    manager->stopScan();
    EXPECT_EQ(world.watcherStops(), 0);

    manager->startScan();
    EXPECT_EQ(world.watcherStarts(), 1);
    world.advertise(0xC1, {"KV-1"});
    EXPECT_EQ(found(host).size(), 1u);

    manager->stopScan();
    manager->stopScan();
    EXPECT_EQ(world.watcherStops(), 1);
    world.advertise(0xC1, {"KV-1"});
    EXPECT_EQ(found(host).size(), 1u);

    // A second start reuses the watcher with one handler again, not two.
    manager->startScan();
    EXPECT_EQ(world.watcherStarts(), 2);
    world.advertise(0xC1, {"KV-1"});
    EXPECT_EQ(found(host).size(), 2u);
    manager->stopScan();
}

TEST_F(DiscoveryTest, DiscoveryStartsOnlyWithARestartAndAConnectRequestStopsIt) {
    addProducts(api, {{1, "KV"}});
    world.advertise(0xD1, {"KV-1"});
    EXPECT_TRUE(found(host).empty());
    EXPECT_EQ(world.watcherStarts(), 0);

    run(api, 4, 11, nullptr, nullptr);
    EXPECT_EQ(world.watcherStarts(), 1);
    world.advertise(0xD1, {"KV-1"});
    const std::vector<BridgeDevice*> bridges = found(host);
    ASSERT_EQ(bridges.size(), 1u);
    registerBridge(api, bridges[0]);

    // No bridge current: the connect request stops discovery (the device is not there).
    run(api, 7, 1, nullptr, bridges[0]);
    EXPECT_EQ(world.watcherStops(), 1);
    world.advertise(0xD1, {"KV-1"});
    EXPECT_EQ(found(host).size(), 1u);
}

TEST_F(DiscoveryTest, ARestartAndAConnectRequestPauseBeforeEachOfTheirSteps) {
    // Half a second before each of the two steps, held only as a generous lower bound.
    constexpr auto kAtLeast = std::chrono::milliseconds(400);
    using fakeBleWorld::Moment;
    auto steps = [&] {
        std::vector<Moment> out = world.moments();
        world.clearRecords();
        return out;
    };
    addProducts(api, {{1, "KV"}});
    run(api, 4, 11, nullptr, nullptr);
    world.clearRecords();

    // Restart while discovering: the watcher stops, then starts again.
    auto begun = std::chrono::steady_clock::now();
    run(api, 4, 11, nullptr, nullptr);
    std::vector<Moment> seen = steps();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, Moment::WatcherStopped);
    EXPECT_EQ(seen[1].kind, Moment::WatcherStarted);
    EXPECT_GE(seen[0].at - begun, kAtLeast);
    EXPECT_GE(seen[1].at - seen[0].at, kAtLeast);

    // A connect request while no bridge is current: discovery stops, then the device lookup.
    world.advertise(0xD1, {"KV-1"});
    const std::vector<BridgeDevice*> bridges = found(host);
    ASSERT_EQ(bridges.size(), 1u);
    registerBridge(api, bridges[0]);
    world.clearRecords();
    begun = std::chrono::steady_clock::now();
    run(api, 7, 1, nullptr, bridges[0]);
    seen = steps();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, Moment::WatcherStopped);
    EXPECT_EQ(seen[1].kind, Moment::DeviceLookup);
    EXPECT_GE(seen[0].at - begun, kAtLeast);
    EXPECT_GE(seen[1].at - seen[0].at, kAtLeast);
}

} // namespace
} // namespace bleTest
