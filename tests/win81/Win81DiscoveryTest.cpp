// Discovery of the Windows 8.1 library: the device watcher's lifecycle and what a reported
// device becomes.

#include <cstring>

#include "Win81LibraryFixture.h"
#include "blebridge/core/BridgeService.h"

namespace win81Test {
namespace {

using fakeWatcherWorld::DeviceSetup;
using iotBtWindows::BridgeDevice;

// Checks which reported devices become bridges and what happens to the watchers along the way. A
// test adds products and a fake device, starts a scan through the context's bleManager, then has
// discover report the device by id and return the bridges made from it. Tables of ids and names
// cover the parsing and matching limits, one row per loop pass. The last two tests follow the
// watcher itself: a second scan replaces it and a connect request stops it.
Bytes padded(const std::string& text, size_t size) {
    Bytes bytes(text.begin(), text.end());
    // The resize fills with zeros or cuts, so the result has exactly size bytes: "ABCDE" with 32
    // gives five letters and 27 zeros.
    bytes.resize(size, 0);
    return bytes;
}

using Win81Discovery = Win81LibraryFixture;

// "ABCDE" starts with "AB" and "ABCD" but not with "ABX", so products 1 and 2 give bridges and 3
// does not. Products are added out of order to show that the result is sorted by id.
TEST_F(Win81Discovery, EveryMatchingProductGivesABridgeAndTheLowestIdIsRegistered) {
    addProduct(2, "ABCD");
    addProduct(1, "AB");
    addProduct(3, "ABX");
    DeviceSetup device;
    device.name = L"ABCDE";
    device.id = L"BTHLEDevice#{6e400001}_0123456789ab#7&1";
    world.addDevice(device);
    context()->bleManager->startScan();

    const auto found = discover(device.id);
    // ASSERT ends the test here on a wrong count, before found[0] and found[1] are indexed.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(property(found[0], 2), Bytes{1});
    EXPECT_EQ(property(found[1], 2), Bytes{2});
    for (BridgeDevice* bridge : found) {
        EXPECT_EQ(bridge->address, 0x0123456789abu);
        EXPECT_EQ(property(bridge, 3), padded("ABCDE", 32));
        // The address 0x0123456789ab as eight bytes, lowest first, so its six bytes are followed
        // by two zeros.
        EXPECT_EQ(property(bridge, 4), (Bytes{0xab, 0x89, 0x67, 0x45, 0x23, 0x01, 0, 0}));
        EXPECT_EQ(bridge->state(), 1) << "a new bridge is ready to open at once";
        ASSERT_NE(bridge->deviceInformation, nullptr);
        EXPECT_EQ(bridge->deviceInformation->id(), device.id);
    }

    BridgeDevice* first = found[0];
    handBack(found);
    // Two bridges were found, yet a single Execute call with 6 and 3 is expected, and its argument
    // a must be the very pointer of product 1's bridge.
    const auto registered = host.of(HostCall::Execute, 6, 3);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(reinterpret_cast<BridgeDevice*>(registered[0].a), first);
    EXPECT_EQ(property(first, 2), Bytes{1});
}

struct IdCase {
    const char* label;
    std::wstring id;
    uint64_t address; // 0: no bridge
};

TEST_F(Win81Discovery, TheAddressComesFromTheDeviceIdOrTheDeviceIsIgnored) {
    // An accepted id holds an underscore, an even run of up to sixteen hex digits, then a hash. In
    // x_ab_12# the run "ab" ends at an underscore, so the search goes on and finds 0x12.
    const IdCase cases[] = {
        {"twelve digits", L"BTHLEDevice#{0000}_e4f3c5a1b2d0#8&2a", 0xe4f3c5a1b2d0},
        {"sixteen digits fill the address", L"x_0102030405060708#", 0x0102030405060708},
        {"upper case digits", L"x_00A1B2C3D4E5#", 0xa1b2c3d4e5},
        {"first occurrence counts", L"a_12#b_34#", 0x12},
        {"an underscore not followed by digits and hash is passed over", L"x_ab_12#", 0x12},
        {"no underscore", L"BluetoothLE#BluetoothLE00:11:22:33:44:55", 0},
        {"no hash after the digits", L"x_e4f3c5a1b2d0", 0},
        {"a separator inside the digits", L"x_e4:f3#", 0},
        {"an odd number of digits", L"x_e4f3c#", 0},
        {"more than eight bytes", L"x_010203040506070809#", 0},
        {"letters beyond f", L"x_e4f3zz#", 0},
        {"address zero", L"x_000000000000#", 0},
    };
    addProduct(1, "KV");
    context()->bleManager->startScan();
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.label);
        DeviceSetup device;
        device.name = L"KV-1";
        device.id = c.id;
        world.addDevice(device);
        const auto found = discover(device.id);
        // Zero doubles as the mark for rejection, which also fits the last row: an id whose digits
        // are all zero gives no bridge.
        if (c.address == 0) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->address, c.address);
    }
}

struct NameCase {
    const char* label;
    std::string product;
    std::wstring deviceName;
    bool matches;
    Bytes name; // property 3 when it matches, without the zero padding
};

TEST_F(Win81Discovery, TheProductNamePrefixesTheDeviceNameByCharacter) {
    const std::wstring longName(40, L'K');
    // Names are compared as wide characters but stored as low bytes: 0x0141 is kept as 0x41.
    // Product byte 0xE9 has to widen to 0x00E9; sign extension would give 0xFFE9 and miss the
    // device.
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
        // Earlier products must go, since the empty name would match the devices of later rows
        // too.
        context()->products.clear();
        addProduct(5, c.product);
        context()->bleManager->startScan();
        DeviceSetup device;
        device.name = c.deviceName;
        // Numbering from 1000 keeps four digits, an even count, so each row has a valid address of
        // its own, starting with 0x1000.
        device.id = L"x_" + std::to_wstring(1000 + n++) + L"#";
        world.addDevice(device);
        const auto found = discover(device.id);
        if (!c.matches) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        Bytes expected = c.name;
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
    // The selector is searched for the first UUID field in decimal, 1849688065, not in hex.
    EXPECT_NE(watchers[0].selector.find(std::to_wstring(0x6e400001)), std::wstring::npos);

    context()->bleManager->startScan();
    // The earlier result is a copy, so the list is fetched again to see the changes made by the
    // second scan.
    watchers = world.watchers();
    ASSERT_EQ(watchers.size(), 2u);
    EXPECT_TRUE(watchers[0].stopped);
    // A retired watcher stays in the list, but all five of its handler registrations must be gone.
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
    // The list keeps stopped watchers, so a count still at one shows that the extra stop created
    // none.
    EXPECT_EQ(world.watchers().size(), 1u);
}

} // namespace
} // namespace win81Test
