// Discovery of the Windows 8.1 library at the simulated studio's device watcher: the studio's
// BLE bridges, reported by the watcher of the bridge service, become bridge objects.

#include <string>

#include "Win81Host.h"
#include "sim/studio/kvSimStudio.h"

namespace win81Test {
namespace {

using iotBtWindows::BridgeDevice;

struct Win81SimDiscovery : Win81HostFixture {
    void TearDown() override {
        // The next test's studio must not reach this instance's watcher.
        context()->bleManager->stopScan();
    }

    void loadStudio(const std::string& bleBridges) {
        ASSERT_EQ(kvSim_loadScenarioText(("channel = 0\n" + bleBridges).c_str()), 0) << bleBridges;
    }
};

Bytes padded(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.resize(32, 0);
    return bytes;
}

TEST_F(Win81SimDiscovery, EveryMatchingProductGivesABridgeAndTheLowestIdIsRegistered) {
    loadStudio("[bleBridge]\nname = ABCDE\naddress = 0x0123456789AB\n");
    addProduct(2, "ABCD");
    addProduct(1, "AB");
    addProduct(3, "ABX");
    context()->bleManager->startScan();

    ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 6, 2, 2));
    const auto found = reported();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(property(found[0], 2), Bytes{1});
    EXPECT_EQ(property(found[1], 2), Bytes{2});
    for (BridgeDevice* bridge : found) {
        EXPECT_EQ(bridge->address, 0x0123456789abu);
        EXPECT_EQ(property(bridge, 3), padded("ABCDE"));
        EXPECT_EQ(property(bridge, 4), (Bytes{0xab, 0x89, 0x67, 0x45, 0x23, 0x01, 0, 0}));
        EXPECT_EQ(bridge->state(), 1) << "a new bridge is ready to open at once";
    }

    BridgeDevice* first = found[0];
    handBack(found);
    const auto registered = host.of(HostCall::Execute, 6, 3);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(reinterpret_cast<BridgeDevice*>(registered[0].a), first);
    EXPECT_EQ(property(first, 2), Bytes{1});
}

struct IdCase {
    const char* deviceId;
    uint64_t address; // 0: no bridge
};

TEST_F(Win81SimDiscovery, TheAddressComesFromTheDeviceIdOrTheDeviceIsIgnored) {
    const IdCase cases[] = {
        {"\\\\?\\BTHLEDevice#{6e400001-b5a3-f393-e0a9-e50e24dcca9e}_e4f3c5a1b2d0#8&2a",
         0xe4f3c5a1b2d0},
        {"BTHLE#Dev_0102030405060708#1", 0x0102030405060708},
        {"x_00A1B2C3D4E5#", 0xa1b2c3d4e5},
        {"a_12#b_34#", 0x12},
        {"x_ab_1234#", 0x1234},
        {"x_e4:f3#", 0},
        {"x_e4f3zz#", 0},
        {"BluetoothLE#BluetoothLE00:11:22:33:44:55-aa:bb:cc:dd:ee:ff", 0},
        {"x_e4f3c5a1b2d0", 0},
        {"x_e4f3c#", 0},
        {"x_010203040506070809#", 0},
        {"x_000000000000#", 0},
    };
    std::string studio;
    int n = 0;
    for (const IdCase& c : cases) {
        studio += "[bleBridge]\nname = KV-" + std::to_string(n) +
                  "\naddress = " + std::to_string(0x100 + n) + "\ndeviceId = " + c.deviceId + "\n";
        ++n;
    }
    // Last, a bridge with the studio's usual id: once it is reported, the watcher has
    // passed over every bridge before it.
    studio += "[bleBridge]\nname = KV-last\naddress = 0xC0FFEE000001\n";
    loadStudio(studio);
    addProduct(1, "KV-");
    context()->bleManager->startScan();

    size_t expected = 1;
    for (const IdCase& c : cases) {
        expected += c.address != 0;
    }
    ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 6, 2, expected));
    const auto found = reported();
    ASSERT_EQ(found.size(), expected);
    EXPECT_EQ(found.back()->address, 0xC0FFEE000001u);
    EXPECT_EQ(property(found.back(), 3), padded("KV-last"));
    size_t at = 0;
    n = 0;
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.deviceId);
        const std::string name = "KV-" + std::to_string(n++);
        if (c.address == 0) {
            for (BridgeDevice* bridge : found) {
                EXPECT_NE(property(bridge, 3), padded(name));
            }
            continue;
        }
        ASSERT_LT(at, found.size());
        EXPECT_EQ(found[at]->address, c.address);
        EXPECT_EQ(property(found[at], 3), padded(name));
        ++at;
    }
}

} // namespace
} // namespace win81Test
