// The simulated studio's first-generation units driven through hidapi's calls: their scan
// answers, letter commands and letter reports, the address and restart commands, byte for byte.
#include <gtest/gtest.h>

#include <hidapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/studio/SimStudio.h"
#include "wire/UsbBridge.h"

namespace iotSdk::sim {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kChannelA = 48; // channel index 0
constexpr uint32_t kUnit = 0x0C0005;
constexpr uint8_t kScanCode = 0x44;

// One unit of product 12 asking for radio id 5, and its settings.
const char* const kStudio = R"(channel = 0
[bridge]
serial = KVB-0001
[unit]
address = 0x0C 0x00 0x05
product = 12
firmware = 1.0
radioId = 5
audio = 1
chargeMode = 1
photocell = 1 0
lampMode = 1 0
standby = 0 0
autoOff = 1
flashPower = 50
lampPower = 30 0
headStatus = 2
flashCount = 12345
)";

struct StudioFirstGeneration : ::testing::Test {
    SimStudio& studio = SimStudio::instance();
    hid_device* device = nullptr;

    void load(const std::string& extra = "") {
        std::string error;
        ASSERT_TRUE(studio.loadScenario(kStudio + extra, &error)) << error;
        ASSERT_EQ(hid_init(), 0);
        device = hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(hid_set_nonblocking(device, 1), 0);
    }
    void TearDown() override {
        if (device != nullptr) {
            hid_close(device);
        }
        hid_exit();
        studio.reset();
    }

    void write(Bytes bytes) {
        bytes.resize(65, 0);
        ASSERT_EQ(hid_write(device, bytes.data(), bytes.size()), 65);
    }
    // A radio payload on channel A, as the SDK sends it over USB.
    void radio(const Bytes& payload) {
        write({0x00, 0x07, kChannelA});
        Bytes frame = {0x00, 0x03, 0x00};
        frame.insert(frame.end(), payload.begin(), payload.end());
        write(frame);
    }
    // The unit's radio bytes of the next answer the bridge hands out; empty for none.
    Bytes poll() {
        write({0x00, 0x04});
        Bytes buffer(60, 0);
        if (hid_read(device, buffer.data(), buffer.size()) <= 0 || buffer[0] != 0x04) {
            return {};
        }
        return Bytes(buffer.begin() + 2, buffer.begin() + 2 + buffer[1]);
    }
    Bytes ask(const Bytes& payload) {
        radio(payload);
        return poll();
    }
    static Bytes scanAnswer(uint8_t radioId) {
        return {0xF9, 0x0C, 0x00, 0x05, kScanCode, static_cast<uint8_t>(radioId << 1),
                12,   0x00, 1,    0x00, 0x00,      0x00};
    }
    static Bytes summary(uint8_t idByte) { return {idByte, 0x47, 0x01, 0x00}; }
};

TEST_F(StudioFirstGeneration, ScanAnswerAndLetterReport) {
    load();
    EXPECT_EQ(ask({0xF7, kScanCode, 0x00}), scanAnswer(5));
    // P power, M lamp power, H head status twice, X and Y status bytes, f the flash count's
    // base-100 digits plus one (12345: 45, 23, then 1 + 100 * 0).
    EXPECT_EQ(ask(summary(0x85)),
              (Bytes{0x85, 'P', 50, 'M', 30, 'H', 4, 'X', 0x37, 'Y', 0x05, 'f', 46, 24, 2}));
    // Another id, another summary argument, a second-generation query: no answer.
    EXPECT_TRUE(ask(summary(0x86)).empty());
    EXPECT_TRUE(ask({0x85, 0x47, 0x02, 0x00}).empty());
    EXPECT_TRUE(ask({0xFA, 0x0C, 0x00, 0x05, 0x75, 0x3F}).empty());
}

TEST_F(StudioFirstGeneration, LetterCommandsSetTheValues) {
    load();
    const struct {
        Bytes frame;
        int32_t item;
        Bytes value;
    } cases[] = {
        {{0x85, 'X', 0x33, 0x00}, 0, {0}},        // audio off
        {{0x85, 'X', 0x2D, 0x00}, 9, {3, 0}},     // the lamp's other on state
        {{0x85, 'X', 0x05, 0x00}, 10, {0, 0}},    // photocell off
        {{0x85, 'X', 0x05, 0x00}, 1, {0}},        // charge mode off
        {{0x85, 'Y', 0x07, 0x00}, 11, {1, 0}},    // standby on
        {{0x85, 'Y', 0x03, 0x00}, 14, {0, 0, 0}}, // auto-off off
        {{0x85, 'P', 55, 0x00}, 3, {55, 0, 0}},
        {{0x85, 'M', 40, 0x00}, 7, {40, 0}},
        {{0x85, 'H', 0x07, 0x00}, 6, {3, 0, 0, 0, 0, 0}},
    };
    uint32_t taken = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_TRUE(ask(c.frame).empty());
        EXPECT_EQ(studio.unitValue(kUnit, c.item), c.value);
        EXPECT_EQ(studio.unitState(kUnit).writesTaken, ++taken);
    }
    EXPECT_EQ(ask(summary(0x85)),
              (Bytes{0x85, 'P', 55, 'M', 40, 'H', 6, 'X', 0x05, 'Y', 0x03, 'f', 46, 24, 2}));
}

TEST_F(StudioFirstGeneration, AddressThenRestart) {
    load();
    // "a", id 1 twice plus one, by the unit's address.
    EXPECT_TRUE(ask({0xFA, 0x0C, 0x00, 0x05, 0x61, 0x03, 0x00}).empty());
    EXPECT_EQ(studio.unitState(kUnit).letterRadioId, 1);
    // Its letters go to the new id at once, its scan answers keep the old one until restarted.
    EXPECT_TRUE(ask(summary(0x85)).empty());
    EXPECT_EQ(ask(summary(0x81)).at(0), 0x81);
    EXPECT_EQ(ask({0xF7, kScanCode, 0x00}), scanAnswer(5));
    EXPECT_TRUE(ask({0xFA, 0x0C, 0x00, 0x05, 0x47, 0x40, 0x00}).empty());
    EXPECT_EQ(ask({0xF7, kScanCode, 0x00}), scanAnswer(1));
    EXPECT_EQ(studio.unitState(kUnit).radioId, 1);
    // Another address's command is not this unit's.
    EXPECT_TRUE(ask({0xFA, 0x0C, 0x00, 0x06, 0x61, 0x09, 0x00}).empty());
    EXPECT_EQ(studio.unitState(kUnit).letterRadioId, 1);
}

TEST_F(StudioFirstGeneration, AUnitThatIgnoresItsAddress) {
    load("takesAddress = no\n");
    EXPECT_TRUE(ask({0xFA, 0x0C, 0x00, 0x05, 0x61, 0x03, 0x00}).empty());
    EXPECT_EQ(studio.unitState(kUnit).letterRadioId, 5);
    EXPECT_TRUE(ask(summary(0x81)).empty());
    EXPECT_EQ(ask(summary(0x85)).at(0), 0x85);
}

TEST_F(StudioFirstGeneration, AUnitThatNeverComesBackAfterRestart) {
    load("returnsAfterRestart = no\n");
    EXPECT_TRUE(ask({0xFA, 0x0C, 0x00, 0x05, 0x61, 0x03, 0x00}).empty());
    EXPECT_TRUE(ask({0xFA, 0x0C, 0x00, 0x05, 0x47, 0x40, 0x00}).empty());
    EXPECT_TRUE(studio.unitState(kUnit).away);
    EXPECT_TRUE(ask({0xF7, kScanCode, 0x00}).empty());
    EXPECT_TRUE(ask(summary(0x81)).empty());
}

TEST(StudioFirstGenerationScenario, KeysAndTheirValues) {
    SimScenario scenario;
    std::string error;
    ASSERT_TRUE(SimScenario::parse(std::string(kStudio) + "takesAddress = no\n"
                                                          "returnsAfterRestart = no\n"
                                                          "[unit]\naddress = 1 2 3\nproduct = 12\n",
                                   &scenario, &error))
        << error;
    ASSERT_EQ(scenario.units.size(), 2u);
    EXPECT_FALSE(scenario.units[0].takesAddress);
    EXPECT_FALSE(scenario.units[0].returnsAfterRestart);
    EXPECT_TRUE(scenario.units[1].takesAddress);
    EXPECT_TRUE(scenario.units[1].returnsAfterRestart);
    for (const char* key : {"takesAddress", "returnsAfterRestart"}) {
        const std::string text =
            std::string("[unit]\naddress = 1 2 3\nproduct = 12\n") + key + " = perhaps\n";
        EXPECT_FALSE(SimScenario::parse(text, &scenario, &error)) << key;
        EXPECT_NE(error.find("line 4: "), std::string::npos) << error;
    }
}

} // namespace
} // namespace iotSdk::sim
