// The keys of the studio's two text files (scenario and code table): each wrong value is
// refused with its key's own text and line, and a key no section knows is named.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sim/studio/SimCodeTable.h"
#include "sim/studio/SimScenario.h"
#include "sim/studio/SimStudio.h"

namespace iotSdk::sim {
namespace {

struct Refusal {
    std::string text;
    std::string error;
};

// A unit with its two required keys on lines 2 and 3, and a BLE bridge, so that the line
// under test is line 4.
const std::string kUnit = "[unit]\naddress = 1 2 3\nproduct = 42\n";
const std::string kBle = "[bleBridge]\nname = B\naddress = 5\n";

TEST(StudioTextKeys, EveryScenarioKeyRefusesAWrongValueWithItsText) {
    const Refusal cases[] = {
        {"channel = 20\n", "scenario line 1: only 'channel = 0-19' comes before the first section"},
        {"serial = X\n", "scenario line 1: only 'channel = 0-19' comes before the first section"},
        {"channel\n", "scenario line 1: expected key = value or a [bridge], [bleBridge] or [unit] "
                      "section"},
        {"[bridge]\nserial =\n", "scenario line 2: a serial has 1-62 characters"},
        {"[bridge]\nserial = " + std::string(63, 'S') + "\n",
         "scenario line 2: a serial has 1-62 characters"},
        {"[bridge]\nidentity = 1 2 3\n", "scenario line 2: identity takes four bytes"},
        {"[bridge]\nstatus = 256\n", "scenario line 2: status takes one byte"},
        {"[bridge]\nattached = maybe\n", "scenario line 2: attached is yes or no"},
        {"[bridge]\ncolour = red\n", "scenario line 2: unknown bridge key 'colour'"},
        {"[bleBridge]\nname = " + std::string(32, 'N') + "\n",
         "scenario line 2: a BLE bridge name has 1-31 bytes"},
        {"[bleBridge]\naddress = 0x1000000000000\n", "scenario line 2: address is a 48-bit number"},
        {"[bleBridge]\ndeviceId =\n", "scenario line 2: deviceId is a text"},
        {kBle + "identity = 1\n", "scenario line 4: identity takes four bytes"},
        {kBle + "status = 1 2\n", "scenario line 4: status takes one byte"},
        {kBle + "inReach = 2\n", "scenario line 4: inReach is yes or no"},
        {kBle + "lookupFails = x\n", "scenario line 4: lookupFails is yes or no"},
        {kBle + "notifyCharacteristic = x\n", "scenario line 4: notifyCharacteristic is yes or no"},
        {kBle + "failWritesFrom = 1000001\n",
         "scenario line 4: failWritesFrom is the number of the first failing write (0 never)"},
        {kBle + "writeFailure = none\n", "scenario line 4: writeFailure is status or error"},
        {kBle + "descriptorFailure = x\n",
         "scenario line 4: descriptorFailure is none, status or error"},
        {kBle + "gattDelay = 60001\n", "scenario line 4: gattDelay is 0-60000 milliseconds"},
        {kBle + "unreachableAfter = -1\n",
         "scenario line 4: unreachableAfter is 0-60000 milliseconds"},
        {kBle + "forgetAfter = 3600001\n",
         "scenario line 4: forgetAfter is 0-3600000 milliseconds"},
        {kBle + "colour = red\n", "scenario line 4: unknown BLE bridge key 'colour'"},
        {"[unit]\naddress = 1 2\n", "scenario line 2: address takes three bytes"},
        {"[unit]\nproduct = 256\n", "scenario line 2: product is a byte"},
        {kUnit + "firmware = 1\n", "scenario line 4: firmware is <major>.<minor>"},
        {kUnit + "firmware = 1.256\n", "scenario line 4: firmware is <major>.<minor>"},
        {kUnit + "radioId = 128\n", "scenario line 4: radioId is 0-127"},
        {kUnit + "channel = 20\n", "scenario line 4: channel is 0-19"},
        {kUnit + "silent = x\n", "scenario line 4: silent is yes or no"},
        {kUnit + "takesAddress = x\n", "scenario line 4: takesAddress is yes or no"},
        {kUnit + "returnsAfterRestart = x\n", "scenario line 4: returnsAfterRestart is yes or no"},
        {kUnit + "refuse = group sparkle\n", "scenario line 4: unknown item 'sparkle'"},
        {kUnit + "name = " + std::string(17, 'n') + "\n",
         "scenario line 4: a name has at most 16 bytes"},
        {kUnit + "flashCount = 100000000\n", "scenario line 4: flashCount is 0-99999999"},
        {kUnit + "audio = 1 2\n", "scenario line 4: audio takes 1-1 bytes"},
        {kUnit + "flashMode =\n", "scenario line 4: flashMode takes 1-11 bytes"},
        {kUnit + "flashPower = 1 2 3 4\n", "scenario line 4: flashPower takes 1-3 bytes"},
        {kUnit + "autoOff = 256\n", "scenario line 4: autoOff takes 1-3 bytes"},
        {kUnit + "3 = 1\n", "scenario line 4: unknown unit key '3'"},
        {kUnit + "colour = red\n", "scenario line 4: unknown unit key 'colour'"},
        {"[unit]\naddress = 1 2 3\n[bridge]\n", "scenario line 3: a unit needs an address and a "
                                                "product"},
        {kBle + kBle, "scenario line 6: two BLE bridges share an address"},
        {kUnit + kUnit, "scenario line 6: two units share an address"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.text);
        SimScenario scenario;
        std::string error;
        EXPECT_FALSE(SimScenario::parse(c.text, &scenario, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(StudioTextKeys, ScenarioValuesLandInTheirFields) {
    SimScenario scenario;
    std::string error;
    ASSERT_TRUE(SimScenario::parse("channel = 7\n[bridge]\nserial = S\nidentity = 1 2 3 4\n"
                                   "status = 0x42\nattached = no\n" +
                                       kUnit +
                                       "firmware = 25.3\nradioId = 9\nchannel = 2\nsilent = yes\n"
                                       "takesAddress = false\nreturnsAfterRestart = 0\n"
                                       "refuse = group 3\nname = Key\nflashCount = 12\n"
                                       "flashPower = 1 2\n",
                                   &scenario, &error))
        << error;
    EXPECT_EQ(scenario.channel, 7);
    ASSERT_EQ(scenario.bridges.size(), 1u);
    EXPECT_EQ(scenario.bridges[0].serial, "S");
    EXPECT_EQ(scenario.bridges[0].identity, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(scenario.bridges[0].status, 0x42);
    EXPECT_FALSE(scenario.bridges[0].attached);
    ASSERT_EQ(scenario.units.size(), 1u);
    const SimScenarioUnit& unit = scenario.units[0];
    EXPECT_EQ(unit.address, (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(unit.product, 42u);
    EXPECT_EQ(unit.firmwareMajor, 25);
    EXPECT_EQ(unit.firmwareMinor, 3);
    EXPECT_EQ(unit.radioId, 9);
    EXPECT_EQ(unit.channel, 2);
    EXPECT_TRUE(unit.silent);
    EXPECT_FALSE(unit.takesAddress);
    EXPECT_FALSE(unit.returnsAfterRestart);
    EXPECT_EQ(unit.refused, (std::set<int32_t>{3, 5}));
    // The name padded with erased bytes, the item value with zeros to its size.
    std::vector<uint8_t> name(16, 0xFF);
    name[0] = 'K';
    name[1] = 'e';
    name[2] = 'y';
    EXPECT_EQ(unit.values.at(4), name);
    EXPECT_EQ(unit.values.at(3), (std::vector<uint8_t>{1, 2, 0}));
    EXPECT_TRUE(unit.hasFlashCount);
    EXPECT_EQ(unit.flashCount, 12u);
}

TEST(StudioTextKeys, EveryCodeTableKeyRefusesAWrongValueWithItsText) {
    const std::string codes = SimStudio::defaultCodesText();
    int lines = 0;
    for (char c : codes) {
        lines += c == '\n' ? 1 : 0;
    }
    const std::string next = "codes line " + std::to_string(lines + 1) + ": ";
    const Refusal cases[] = {
        {"option.31=1", "option index must be 0-30"},
        {"option.x=1", "option index must be 0-30"},
        {"option.0=256", "option value must be a byte"},
        {"products=42 300", "product ids are bytes"},
        {"product.42=1", "expected product.<id>.<field>"},
        {"product.300.name=x", "expected product.<id>.<field>"},
        {"product.42.colour=1", "unknown product field 'colour'"},
        {"product.42.name=" + std::string(17, 'n'), "bad value for 'product.42.name'"},
        {"product.42.family=256", "bad value for 'product.42.family'"},
        {"product.42.standbyCapable=x", "bad value for 'product.42.standbyCapable'"},
        {"product.42.items.5=23", "bad value for 'product.42.items.5'"},
        {"product.42.items.x=1", "bad value for 'product.42.items.x'"},
        {"colour=red", "unknown key 'colour'"},
        {"colour", "expected key=value"},
        {"products=42 44", "every described product must be listed in 'products'"},
        {"products=42 7", "product 7 is listed but not described"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.text);
        SimCodeTable table;
        std::string error;
        EXPECT_FALSE(table.parse(codes + c.text + "\n", &error));
        EXPECT_EQ(error, next + c.error);
    }
    // The host's bridge models are passed over; a missing option is named at the last line.
    SimCodeTable table;
    std::string error;
    EXPECT_TRUE(table.parse(codes + "bridges=1\nbridge.1.name=B\n", &error)) << error;
    EXPECT_FALSE(table.parse("option.0=1\n", &error));
    EXPECT_EQ(error, "codes line 1: options 0-30 must all be given");
}

} // namespace
} // namespace iotSdk::sim
