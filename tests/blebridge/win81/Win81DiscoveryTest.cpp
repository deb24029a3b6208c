// Discovery of the Windows 8.1 library over the fake watcher platform: names beyond ASCII and
// the device watcher's lifecycle (the studio's watcher shows the rest).

#include <cstring>

#include "Win81LibraryFixture.h"
#include "blebridge/core/BridgeService.h"

namespace win81Test {
namespace {

using fakeWatcherWorld::DeviceSetup;
using iotBtWindows::BridgeDevice;

using Win81Discovery = Win81LibraryFixture;

// Checks which reported devices become bridges, what name they get, and how the device watcher is
// started, replaced and stopped. Each test adds products and devices, scans, and lets discover
// report a device by its id; the bridges found, or the watcher states the World recorded, are then
// compared. A scan has to be running before discover is called, since the World delivers to
// started, unstopped watchers alone.
struct NameCase {
    const char* label;
    std::string product;
    std::wstring deviceName;
    bool matches;
    Bytes name; // property 3 when it matches, without the zero padding
};

TEST_F(Win81Discovery, TheProductNamePrefixesTheDeviceNameByCharacter) {
    const std::wstring longName(40, L'K');
    const NameCase cases[] = {
        {"shorter device name", "ABC", L"AB", false, {}},
        {"case differs", "ABC", L"abcd", false, {}},
        {"exact", "ABC", L"ABC", true, {'A', 'B', 'C'}},
        {"empty product name matches every device", "", L"Z", true, {'Z'}},
        {"low byte of each character", "K", L"K\u0141\u00e9", true, {'K', 0x41, 0xe9}},
        {"cut to 32 bytes", "KK", longName, true, Bytes(32, 'K')},
        {"a product byte above 0x7F widens unsigned", "\xe9", L"\u00e9t", true, {0xe9, 't'}},
    };
    int n = 0;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        world.reset();
        context()->products.clear();
        addProduct(5, c.product);
        // Comes after world.reset(), which forgets the watcher of the round before; without a new
        // scan no watcher would be listed and nothing could be found.
        context()->bleManager->startScan();
        DeviceSetup device;
        device.name = c.deviceName;
        // Ids run from x_1000# to x_1006#, so no round meets a device that an earlier one
        // reported.
        device.id = L"x_" + std::to_wstring(1000 + n++) + L"#";
        world.addDevice(device);
        const auto found = discover(device.id);
        if (!c.matches) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        Bytes expected = c.name;
        // Property 3 is always 32 bytes: ABC is followed by 29 zeros, while the name of 40 letters
        // fills it and loses its last 8.
        expected.resize(32, 0);
        EXPECT_EQ(property(found[0], 3), expected);
    }
}

TEST_F(Win81Discovery, TheWatcherLooksForTheBridgeServiceAndARestartRetiresTheEarlierOne) {
    addProduct(1, "KV");
    DeviceSetup device = bridgeDevice();
    world.addDevice(device);

    context()->bleManager->startScan();
    EXPECT_EQ(world.selectorService(), iotBtWindows::BridgeService::service);
    auto watchers = world.watchers();
    ASSERT_EQ(watchers.size(), 1u);
    EXPECT_TRUE(watchers[0].started);
    EXPECT_EQ(watchers[0].registrations, 5);
    EXPECT_NE(watchers[0].selector.find(std::to_wstring(0x6e400001)), std::wstring::npos);

    context()->bleManager->startScan();
    watchers = world.watchers();
    ASSERT_EQ(watchers.size(), 2u);
    EXPECT_TRUE(watchers[0].stopped);
    // Being stopped is not enough: the handlers must be gone too, so that a late event finds
    // nobody to call.
    EXPECT_EQ(watchers[0].registrations, 0);
    EXPECT_TRUE(watchers[1].started);
    EXPECT_FALSE(watchers[1].stopped);
    EXPECT_EQ(watchers[1].registrations, 5);
    EXPECT_EQ(discover(device.id).size(), 1u) << "only one watcher reports";
}

TEST_F(Win81Discovery, AConnectRequestWithNoCurrentBridgeStopsTheWatcher) {
    BridgeDevice* bridge = registeredBridge(bridgeDevice());
    ASSERT_NE(bridge, nullptr);
    run(7, 1, nullptr, bridge);

    const auto watchers = world.watchers();
    ASSERT_EQ(watchers.size(), 1u);
    EXPECT_TRUE(watchers[0].stopped);
    EXPECT_EQ(watchers[0].registrations, 0);
    // The same device turning up again while its bridge is connected is not reported.
    EXPECT_TRUE(discover(bridgeDevice().id).empty());
    EXPECT_EQ(bridge->state(), 4);

    // A second stop finds nothing to stop.
    context()->bleManager->stopScan();
    // Watchers stay listed after stopping, so a count still at 1 shows that the second stop
    // created no new one.
    EXPECT_EQ(world.watchers().size(), 1u);
}

} // namespace
} // namespace win81Test
