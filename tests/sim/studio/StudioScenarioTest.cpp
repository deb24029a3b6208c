// Scenarios of the simulated studio: what they describe reaches hidapi's callers, and what is
// not a scenario is refused with the line that is wrong.
#include <gtest/gtest.h>

#include <hidapi.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sim/studio/SimStudio.h"
#include "sim/studio/kvSimStudio.h"
#include "wire/UsbBridge.h"

namespace iotSdk::sim {
namespace {

using Bytes = std::vector<uint8_t>;

const char* const kTwoBridges = R"(
channel = 3
[bridge]
serial = BRIDGE-A
identity = 1 2 3 4
[bridge]
serial = BRIDGE-B
status = 0x42
attached = no
[unit]
address = 0xA1 0xA2 0xA3
product = 42
firmware = 25.0
radioId = 9
flashPower = 33
refuse = group 3
[unit]
address = 0xB1 0xB2 0xB3
product = 44
firmware = 1.2
channel = 0
silent = yes
)";

struct ScenarioFixture : ::testing::Test {
    SimStudio& studio = SimStudio::instance();
    void SetUp() override { studio.reset(); }
    void TearDown() override { studio.reset(); }
};

std::wstring serialOf(hid_device* device) {
    wchar_t serial[64] = {};
    EXPECT_EQ(hid_get_serial_number_string(device, serial, 63), 0);
    return serial;
}

TEST_F(ScenarioFixture, ScenarioDescribesBridgesAndUnits) {
    std::string error;
    ASSERT_TRUE(studio.loadScenario(kTwoBridges, &error)) << error;

    // Only the attached bridge is found; by serial, the other one once it is plugged in.
    hid_device* first = hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(serialOf(first), L"BRIDGE-A");
    EXPECT_EQ(hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, L"BRIDGE-B"), nullptr);
    ASSERT_TRUE(studio.setBridgeAttached("BRIDGE-B", true));
    hid_device* second = hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, L"BRIDGE-B");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(serialOf(second), L"BRIDGE-B");
    EXPECT_EQ(studio.counters().openHandles, 2u);
    EXPECT_EQ(studio.bridgeState("BRIDGE-A").openHandles, 1u);

    // A serial longer than the buffer is cut and terminated.
    wchar_t shortBuffer[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_EQ(hid_get_serial_number_string(second, shortBuffer, 4), 0);
    EXPECT_EQ(std::wstring(shortBuffer), L"BRI");

    // Firmware 25.0 counts as 2.5; channel index 3 is 62 - 8 for a second-generation unit.
    const SimUnitState a = studio.unitState(0xA1A2A3);
    ASSERT_TRUE(a.found);
    EXPECT_EQ(a.channelByte, 54);
    EXPECT_EQ(a.values[3], (Bytes{33, 0, 0}));
    EXPECT_EQ(a.values[4], (Bytes{'K', 'o', 'r', 'v', 'a', 'n', 'e', ' ', 'K', '2', 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF}))
        << "the product's default name";
    const SimUnitState b = studio.unitState(0xB1B2B3);
    EXPECT_EQ(b.channelByte, 48);
    EXPECT_TRUE(b.silent);

    // The scan answer carries the preferred id shifted left; refused items keep their values.
    const Bytes channel = {0x00, 0x07, 54};
    const Bytes scan = {0x00, 0x03, 0x00, 0xF7, 0x44, 0x00};
    const Bytes groupWrite = {0x00, 0x03, 0x00, 0xFA, 0xA1, 0xA2, 0xA3, 0x52, 0x04};
    const Bytes poll = {0x00, 0x04};
    for (const Bytes* report : {&channel, &scan, &groupWrite, &poll}) {
        Bytes padded = *report;
        padded.resize(65, 0);
        ASSERT_EQ(hid_write(first, padded.data(), padded.size()), 65);
    }
    Bytes answer(60);
    ASSERT_EQ(hid_read(first, answer.data(), answer.size()), 60);
    EXPECT_EQ(answer[7], 18);
    EXPECT_EQ(answer[8], 42);
    EXPECT_EQ(studio.unitValue(0xA1A2A3, 5), (Bytes{1}));
    EXPECT_EQ(studio.unitState(0xA1A2A3).writesRefused, 1u);

    hid_close(first);
    hid_close(second);
}

TEST_F(ScenarioFixture, DefaultStudioHasOneBridgeAndFourUnitsOfThreeProducts) {
    SimScenario scenario;
    std::string error;
    ASSERT_TRUE(SimScenario::parse(SimStudio::defaultScenarioText(), &scenario, &error)) << error;
    ASSERT_EQ(scenario.bridges.size(), 1u);
    EXPECT_EQ(scenario.bridges[0].serial, "KVB-0001");
    ASSERT_EQ(scenario.units.size(), 4u);
    std::set<uint32_t> products;
    for (const SimScenarioUnit& unit : scenario.units) {
        products.insert(unit.product);
    }
    EXPECT_EQ(products, (std::set<uint32_t>{12, 42, 44}));
    // The last is of the first generation.
    EXPECT_EQ(SimStudio::instance().codes().product(scenario.units[3].product)->radioKind, 2);
}

TEST_F(ScenarioFixture, InvalidScenariosAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"[unit]\nproduct = 42\n", "line 2: a unit needs an address"},
        {"[unit]\naddress = 1 2\nproduct = 42\n", "line 2: address takes three bytes"},
        {"[bridge]\nidentity = 1 2 3\n", "line 2: identity takes four bytes"},
        {"channel = 20\n", "line 1:"},
        {"[unit]\naddress = 1 2 3\nproduct = 42\nflashPower = 1 2 3 4\n", "line 4:"},
        {"[unit]\naddress = 1 2 3\nproduct = 42\nbrightness = 4\n", "unknown unit key"},
        {"[unit]\naddress = 1 2 3\nproduct = 42\nrefuse = sparkle\n", "unknown item"},
        {"[unit]\naddress = 1 2 3\nproduct = 42\nname = a name of more than sixteen\n", "line 4:"},
        {"[unit]\naddress = 1 2 3\nproduct = 42\n[unit]\naddress = 1 2 3\nproduct = 44\n",
         "share an address"},
        {"[unit]\naddress = 1 2 3\nproduct = 7\n", "product 7 is not in the code table"},
        {"serial = X\n", "line 1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(studio.loadScenario(c.text, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The studio is unchanged: the default bridge is still there.
    EXPECT_TRUE(studio.bridgeState("KVB-0001").found);
}

TEST_F(ScenarioFixture, CodeTableRefusesIncompleteTables) {
    SimCodeTable table;
    std::string error;
    EXPECT_FALSE(table.parse("option.0=0x41\n", &error));
    EXPECT_NE(error.find("options 0-30"), std::string::npos) << error;
    EXPECT_FALSE(table.parse(std::string(SimStudio::defaultCodesText()) + "option.31=1\n", &error));
    EXPECT_FALSE(
        table.parse(std::string(SimStudio::defaultCodesText()) + "products=42 44 45\n", &error));
    ASSERT_TRUE(table.parse(SimStudio::defaultCodesText(), &error)) << error;

    // Item lists by firmware: the greatest version not above, else the smallest.
    const SimProduct* product = table.product(42);
    ASSERT_NE(product, nullptr);
    const auto hasName = [&](int32_t version) {
        const auto& items = product->itemsFor(version);
        return std::find(items.begin(), items.end(), 4) != items.end();
    };
    EXPECT_FALSE(hasName(0x0050));
    EXPECT_FALSE(hasName(0x0204));
    EXPECT_TRUE(hasName(0x0205));
    EXPECT_TRUE(hasName(0x0300));
    EXPECT_EQ(SimCodeTable::firmwareVersion(25, 0), 0x0205);
    EXPECT_EQ(SimCodeTable::firmwareVersion(3, 0), 0x0003);
}

TEST_F(ScenarioFixture, CInterfaceControlsTheSameStudio) {
    ASSERT_EQ(kvSim_loadScenarioText(kTwoBridges), 0);
    EXPECT_EQ(kvSim_loadScenarioText("nonsense"), -1);
    const uint8_t power[] = {44};
    ASSERT_EQ(kvSim_setUnitValue(0xA1A2A3, 3, power, 1), 0);
    uint8_t value[3] = {};
    ASSERT_EQ(kvSim_unitValue(0xA1A2A3, 3, value, sizeof value), 3);
    EXPECT_EQ(value[0], 44);
    EXPECT_EQ(kvSim_unitValue(0xA1A2A3, 3, value, 2), -1);
    EXPECT_EQ(kvSim_unitValue(0x000001, 3, value, 3), -1);

    kvSim_setFailure(2, 1);
    hid_device* device = hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, nullptr);
    ASSERT_NE(device, nullptr);
    Bytes report(65, 0);
    report[1] = 0x13;
    EXPECT_EQ(hid_write(device, report.data(), report.size()), -1);
    EXPECT_EQ(hid_write(device, report.data(), report.size()), 65);
    ASSERT_EQ(kvSim_outputReportCount(), 2);
    uint8_t copy[65] = {};
    EXPECT_EQ(kvSim_outputReport(1, copy, sizeof copy), 65);
    EXPECT_EQ(copy[1], 0x13);
    EXPECT_EQ(kvSim_outputReport(2, copy, sizeof copy), -1);
    hid_close(device);

    kvSim_reset();
    EXPECT_EQ(kvSim_outputReportCount(), 0);
    EXPECT_EQ(kvSim_unitFlashes(0xA1A2A3), -1) << "back to the default studio";
    EXPECT_EQ(kvSim_unitFlashes(0x102031), 0);
}

} // namespace
} // namespace iotSdk::sim
