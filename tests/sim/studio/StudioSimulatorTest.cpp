// The simulated studio driven through hidapi's calls, as the SDK drives it: the bridge's own
// answers, the radio frames that reach the flash units and the units' reports, byte for byte.
#include <gtest/gtest.h>

#include <hidapi.h>

#include <bit>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "sim/studio/SimStudio.h"
#include "wire/BridgeCommand.h"
#include "wire/UsbBridge.h"

namespace iotSdk::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// The default studio's units.
constexpr uint32_t kKeyLight = 0x102031;   // product 42, firmware 2.5, group 1
constexpr uint32_t kFillLight = 0x102032;  // product 42, firmware 1.9, group 2
constexpr uint32_t kBackground = 0x4A5B6C; // product 44, firmware 1.2, group 3
constexpr uint8_t kChannelA = 48;          // channel index 0: 56 - 8
constexpr uint8_t kChannelB = 56;

Bytes padded(Bytes bytes, size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

struct StudioFixture : ::testing::Test {
    SimStudio& studio = SimStudio::instance();
    hid_device* device = nullptr;

    void SetUp() override {
        studio.reset();
        ASSERT_EQ(hid_init(), 0);
        device = hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(hid_set_nonblocking(device, 1), 0);
    }
    void TearDown() override {
        hid_close(device);
        hid_exit();
        studio.reset();
    }

    // One 65-byte output report: report id 0, then the bytes given, then zeros.
    int write(const Bytes& bytes) {
        const Bytes report = padded(bytes, 65);
        return hid_write(device, report.data(), report.size());
    }
    Bytes read() {
        Bytes buffer(60, 0xEE);
        const int count = hid_read(device, buffer.data(), buffer.size());
        if (count < 0) {
            return {};
        }
        buffer.resize(static_cast<size_t>(count));
        return buffer;
    }
    // A radio frame on a channel, as the SDK sends it: set channel, then transmit.
    void radio(uint8_t channel, const Bytes& payload) {
        ASSERT_EQ(write({0x00, 0x07, channel}), 65);
        Bytes frame = {0x00, 0x03, 0x00};
        frame.insert(frame.end(), payload.begin(), payload.end());
        ASSERT_EQ(write(frame), 65);
    }
    Bytes poll() {
        EXPECT_EQ(write({0x00, 0x04}), 65);
        return read();
    }
    // A unit's answer as the bridge hands it out: poll code, length, radio bytes, zeros.
    static Bytes answer(const Bytes& radio) {
        Bytes report = {0x04, static_cast<uint8_t>(radio.size())};
        report.insert(report.end(), radio.begin(), radio.end());
        return padded(report, 60);
    }
};

TEST_F(StudioFixture, BridgeAnswersIdentityAndStatusAtOnceAndNothingElse) {
    // No poll is needed for the bridge's own answers; an idle read is 60 zero bytes.
    EXPECT_EQ(read(), Bytes(60, 0));
    ASSERT_EQ(write({0x00, 0xFA}), 65);
    // Identity 01 03 00 07 travels as a little-endian number: bytes 6, 5, 4, 3 are 48-51.
    EXPECT_EQ(read(), padded({0xFA, 0x00, 0x00, 0x07, 0x00, 0x03, 0x01}, 60));
    ASSERT_EQ(write({0x00, 0x13}), 65);
    EXPECT_EQ(read(), padded({0x13, 0x01}, 60));

    // Setup, configure, channel and an empty poll have no answer.
    ASSERT_EQ(write({0x00, 0x49, 0x01, 0x78}), 65);
    ASSERT_EQ(write({0x00, 0x01, 56, 1, 0}), 65);
    ASSERT_EQ(write({0x00, 0x07, 48}), 65);
    EXPECT_EQ(poll(), Bytes(60, 0));

    const SimBridgeState state = studio.bridgeState("KVB-0001");
    ASSERT_TRUE(state.found);
    EXPECT_EQ(state.setup, (std::array<uint8_t, 2>{0x01, 0x78}));
    EXPECT_EQ(state.configuration, (std::array<uint8_t, 3>{56, 1, 0}));
    EXPECT_EQ(state.channel, 48);
    EXPECT_EQ(state.unknownCommands, 0u);
}

TEST_F(StudioFixture, RecordsEveryOutputReportExactly) {
    const Bytes poll = padded({0x00, 0x04}, 65);
    const Bytes shortReport = {0x00, 0x13};
    ASSERT_EQ(hid_write(device, poll.data(), poll.size()), 65);
    ASSERT_EQ(hid_write(device, shortReport.data(), shortReport.size()), 2);
    studio.setFailure(SimFailure::WriteFails, 1);
    EXPECT_EQ(hid_write(device, poll.data(), poll.size()), -1);

    const auto reports = studio.outputReports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].bytes, poll);
    EXPECT_TRUE(reports[0].delivered);
    EXPECT_EQ(reports[1].bytes, shortReport);
    EXPECT_EQ(reports[2].bytes, poll);
    EXPECT_FALSE(reports[2].delivered);
    EXPECT_EQ(reports[0].serial, "KVB-0001");
    // The status answer of the short report was read back and is recorded as input.
    EXPECT_EQ(read(), padded({0x13, 0x01}, 60));
    ASSERT_EQ(studio.inputReports().size(), 1u);
    EXPECT_EQ(studio.inputReports()[0].bytes, padded({0x13, 0x01}, 60));
}

TEST_F(StudioFixture, UnitsAnswerAScanBroadcastOnTheirChannelOnePerPoll) {
    // A broadcast on channel B reaches none of the default units (none of radio kind 1).
    radio(kChannelB, {0xF7, 0x44, 0x00});
    EXPECT_EQ(poll(), Bytes(60, 0));

    radio(kChannelA, {0xF7, 0x44, 0x00});
    // F9, address, scan code, id << 1, product id, 0, major, 0, minor, 0.
    EXPECT_EQ(poll(), answer({0xF9, 0x10, 0x20, 0x31, 0x44, 0x00, 42, 0x00, 2, 0x00, 5, 0x00}));
    EXPECT_EQ(poll(), answer({0xF9, 0x10, 0x20, 0x32, 0x44, 0x00, 42, 0x00, 1, 0x00, 9, 0x00}));
    EXPECT_EQ(poll(), answer({0xF9, 0x4A, 0x5B, 0x6C, 0x44, 0x00, 44, 0x00, 1, 0x00, 2, 0x00}));
    // The first-generation unit with its preferred radio id 5.
    EXPECT_EQ(poll(), answer({0xF9, 0x0C, 0x00, 0x05, 0x44, 0x0A, 12, 0x00, 1, 0x00, 0, 0x00}));
    EXPECT_EQ(poll(), Bytes(60, 0));

    const SimBridgeState state = studio.bridgeState("KVB-0001");
    ASSERT_EQ(state.radioPayloads.size(), 2u);
    EXPECT_EQ(state.radioPayloads[1], padded({0xF7, 0x44, 0x00}, 62));
    EXPECT_EQ(state.radioHeaderBytes[1], 0x00);
}

// A studio of `count` units of product 42 on channel index 0, at 30 00 01, 30 00 02, ...
std::string crowdedStudio(int count) {
    std::string text = "channel = 0\n[bridge]\nserial = KVB-0001\n";
    for (int i = 1; i <= count; ++i) {
        text += "[unit]\naddress = 0x30 0x00 " + std::to_string(i) + "\nproduct = 42\n";
    }
    return text;
}

TEST_F(StudioFixture, EveryUnitOfACrowdedStudioAnswersABroadcast) {
    for (const int count : {33, 63, 100}) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(studio.loadScenario(crowdedStudio(count)));
        device = hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(hid_set_nonblocking(device, 1), 0);

        // Two broadcasts before the first poll: the older answers give way to the newer ones,
        // and every unit's answer is still there once.
        radio(kChannelA, {0xF7, 0x44, 0x00});
        radio(kChannelA, {0xF7, 0x44, 0x00});
        EXPECT_EQ(studio.bridgeState("KVB-0001").pendingAnswers, static_cast<uint32_t>(count));
        std::set<int> answered;
        for (int i = 1; i <= count; ++i) {
            const Bytes report = poll();
            ASSERT_EQ(report, answer({0xF9, 0x30, 0x00, report.at(5), 0x44, 0x00, 42, 0x00, 1, 0x00,
                                      0, 0x00}));
            EXPECT_TRUE(answered.insert(report[5]).second) << int(report[5]);
        }
        EXPECT_EQ(poll(), Bytes(60, 0));
        EXPECT_EQ(answered.size(), static_cast<size_t>(count));
        EXPECT_EQ(studio.bridgeState("KVB-0001").droppedAnswers, static_cast<uint32_t>(count));
    }
}

TEST_F(StudioFixture, UnitsAnswerQueriesInTheReportFormat) {
    struct Case {
        const char* what;
        Bytes query;  // radio payload
        Bytes report; // the unit's radio bytes, empty for no answer
    };
    const Case cases[] = {
        {"flash power, three bytes with the parameter bit",
         {0xFA, 0x10, 0x20, 0x31, 0x50, 0x3F},
         {0xF9, 0x10, 0x20, 0x31, 0x50, 0xB2, 0x80, 0x80}},
        {"summary: flash power, lamp power, lamp percentage, auto-off, radio status (raw)",
         {0xFA, 0x10, 0x20, 0x31, 0x75, 0x3F},
         {0xF9, 0x10, 0x20, 0x31, 0x50, 0xB2, 0x80, 0x80, 0x4C, 0xA8, 0xA8, 0x25, 0xB2, 0x6F, 0x80,
          0x54, 0x00}},
        {"friendly name, raw, erased bytes 0xFF",
         {0xFA, 0x10, 0x20, 0x31, 0x4E, 0x3F},
         {0xF9, 0x10, 0x20, 0x31, 0x4E, 'K',  'e',  'y',  ' ',  'l', 'i',
          'g',  'h',  't',  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"flash count: base-100 digits, least significant first (1234)",
         {0xFA, 0x10, 0x20, 0x31, 0x46, 0x3F},
         {0xF9, 0x10, 0x20, 0x31, 0x46, 0x80 | 34, 0x80 | 12, 0x80, 0x80}},
        {"standby: two bytes",
         {0xFA, 0x4A, 0x5B, 0x6C, 0x53, 0x3F},
         {0xF9, 0x4A, 0x5B, 0x6C, 0x53, 0x80, 0x85}},
        {"the EEPROM name query of a unit without the name item",
         {0xFA, 0x4A, 0x5B, 0x6C, 0x44, 0x90, 0x84},
         {0xF9, 0x4A, 0x5B, 0x6C, 0x65, 0x84, 'B',  'a',  'c',  'k',  'g',
          'r',  'o',  'u',  'n',  'd',  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"an item the firmware lacks gets no answer", {0xFA, 0x10, 0x20, 0x32, 0x4E, 0x3F}, {}},
        {"a unit without name items ignores the EEPROM query",
         {0xFA, 0x10, 0x20, 0x32, 0x44, 0x90, 0x84},
         {}},
        {"another address gets no answer", {0xFA, 0x10, 0x20, 0x33, 0x50, 0x3F}, {}},
        {"a write is not answered", {0xFA, 0x10, 0x20, 0x31, 0x50, 0x57, 0xB2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        radio(kChannelA, c.query);
        EXPECT_EQ(poll(), c.report.empty() ? Bytes(60, 0) : answer(c.report));
    }
}

TEST_F(StudioFixture, UnitsKeepTheValuesWrittenToThem) {
    // Flash mode 1..11 packed with P = 0x80: the ten payload bytes of the encoder's example.
    const Bytes flashMode = {0x91, 0x83, 0x84, 0x85, 0x06, 0x87, 0x08, 0x89, 0x8A, 0x0B};
    Bytes write = {0xFA, 0x10, 0x20, 0x31, 0x4D, 0x57};
    write.insert(write.end(), flashMode.begin(), flashMode.end());
    radio(kChannelA, write);
    EXPECT_EQ(studio.unitValue(kKeyLight, 2), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    radio(kChannelA, {0xFA, 0x10, 0x20, 0x31, 0x4D, 0x3F});
    Bytes report = {0xF9, 0x10, 0x20, 0x31, 0x4D};
    report.insert(report.end(), flashMode.begin(), flashMode.end());
    EXPECT_EQ(poll(), answer(report));

    struct Case {
        const char* what;
        Bytes payload; // after direction and address
        int32_t item;
        Bytes stored;
    };
    const Case cases[] = {
        {"flash power", {0x50, 0x57, 0xC6}, 3, {70, 0, 0}},
        {"flash power of two outlets", {0x50, 0x57, 0x00, 0xBC, 0xB2}, 3, {70, 60, 50}},
        {"group, raw and without the write code", {0x52, 0x03}, 5, {3}},
        {"lamp power, a zero byte stays zero", {0x4C, 0x57, 0x00, 0xA8}, 7, {0, 40}},
        {"photocell in its second mode", {0x63, 0x57, 0x82}, 10, {1, 1}},
        {"standby keeps its second byte", {0x53, 0x57, 0x81}, 11, {1, 0}},
        {"radio status set", {0x54, 0x80}, 12, {0, 0, 1}},
        {"radio status cleared", {0x54, 0x40}, 12, {0, 0, 0}},
        {"friendly name",
         {0x4E, 0x57, 'S', 'o', 'f', 't', 'b', 'o', 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0},
         4,
         {'S', 'o', 'f', 't', 'b', 'o', 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"flash count is read only", {0x46, 0x57, 0x81, 0x81, 0x81, 0x81}, 13, {34, 12, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes frame = {0xFA, 0x10, 0x20, 0x31};
        frame.insert(frame.end(), c.payload.begin(), c.payload.end());
        radio(kChannelA, frame);
        EXPECT_EQ(studio.unitValue(kKeyLight, c.item), c.stored);
    }

    // The EEPROM write of a unit that keeps its name there, then the other unit's value is
    // untouched.
    Bytes eeprom = {0xFA, 0x4A, 0x5B, 0x6C, 0x65, 0x57, 0x84, 'R', 'i', 'm'};
    eeprom.resize(7 + 16, 0);
    radio(kChannelA, eeprom);
    EXPECT_EQ(studio.unitValue(kBackground, 4), padded({'R', 'i', 'm'}, 16));
    EXPECT_EQ(studio.unitValue(kFillLight, 3), (Bytes{40, 0, 0}));

    // A status broadcast clears the radio status of every unit on the channel.
    radio(kChannelA, {0xFA, 0x10, 0x20, 0x32, 0x54, 0x80});
    EXPECT_EQ(studio.unitValue(kFillLight, 12), (Bytes{0, 0, 1}));
    radio(kChannelA, {0xF7, 0x54, 0x40});
    EXPECT_EQ(studio.unitValue(kFillLight, 12), (Bytes{0, 0, 0}));
}

TEST_F(StudioFixture, SilentAndRefusingUnits) {
    ASSERT_TRUE(studio.setUnitSilent(kFillLight, true));
    ASSERT_TRUE(studio.setUnitRefuses(kKeyLight, 3, true));

    radio(kChannelA, {0xF7, 0x44, 0x04});
    EXPECT_EQ(poll()[5], 0x31);
    EXPECT_EQ(poll()[5], 0x6C); // the silent unit is skipped
    EXPECT_EQ(poll()[5], 0x05);
    EXPECT_EQ(poll(), Bytes(60, 0));

    radio(kChannelA, {0xFA, 0x10, 0x20, 0x31, 0x50, 0x57, 0xC6});
    EXPECT_EQ(studio.unitValue(kKeyLight, 3), (Bytes{50, 0, 0}));
    const SimUnitState key = studio.unitState(kKeyLight);
    EXPECT_EQ(key.writesRefused, 1u);
    EXPECT_EQ(key.writesTaken, 0u);

    // A silent unit still hears and keeps what is written to it.
    radio(kChannelA, {0xFA, 0x10, 0x20, 0x32, 0x50, 0x57, 0xC6});
    EXPECT_EQ(studio.unitValue(kFillLight, 3), (Bytes{70, 0, 0}));
    radio(kChannelA, {0xFA, 0x10, 0x20, 0x32, 0x50, 0x3F});
    EXPECT_EQ(poll(), Bytes(60, 0));
}

TEST_F(StudioFixture, GroupTriggerFiresOnlyInTriggerModeAndOnlyItsGroup) {
    const Bytes begin = {0x00, 0x45, kTriggerModeBegin[0], kTriggerModeBegin[1],
                         kTriggerModeBegin[2]};
    const Bytes end = {0x00, 0x45, kTriggerModeEnd[0], kTriggerModeEnd[1], kTriggerModeEnd[2]};
    ASSERT_EQ(write({0x00, 0x07, kChannelB}), 65);

    ASSERT_EQ(write({0x00, 0x06, 0x02, 0xD0, 0x00}), 65); // outside trigger mode
    EXPECT_EQ(studio.unitState(kFillLight).flashes, 0u);

    ASSERT_EQ(write(begin), 65);
    ASSERT_EQ(write({0x00, 0x06, 0x02, 0xD0, 0x00}), 65);
    ASSERT_EQ(write(end), 65);
    EXPECT_EQ(studio.unitState(kKeyLight).flashes, 0u);
    EXPECT_EQ(studio.unitState(kFillLight).flashes, 1u);
    EXPECT_EQ(studio.unitValue(kFillLight, 13), (Bytes{88, 0, 0, 0}));

    ASSERT_EQ(write(begin), 65);
    ASSERT_EQ(write({0x00, 0x06, 0x02, 0xFF, 0x00}), 65);
    ASSERT_EQ(write(end), 65);
    EXPECT_EQ(studio.unitState(kKeyLight).flashes, 1u);
    EXPECT_EQ(studio.unitState(kFillLight).flashes, 2u);
    EXPECT_EQ(studio.unitState(kBackground).flashes, 1u);
    EXPECT_EQ(studio.bridgeState("KVB-0001").triggerCodes, (std::deque<uint8_t>{0xD0, 0xFF}));

    // One unit by its trigger code on the radio.
    radio(kChannelA, {0xFA, 0x4A, 0x5B, 0x6C, 0x58, 0x00});
    EXPECT_EQ(studio.unitState(kBackground).flashes, 2u);
}

TEST_F(StudioFixture, FailuresOnPurpose) {
    const Bytes status = padded({0x00, 0x13}, 65);

    // Writes fail a given number of times and nothing reaches the bridge meanwhile.
    studio.setFailure(SimFailure::WriteFails, 2);
    EXPECT_EQ(hid_write(device, status.data(), status.size()), -1);
    EXPECT_EQ(hid_write(device, status.data(), status.size()), -1);
    EXPECT_EQ(read(), Bytes(60, 0));
    EXPECT_EQ(hid_write(device, status.data(), status.size()), 65);

    // A read error, then all-zero reads that leave the answer waiting.
    studio.setFailure(SimFailure::ReadErrors, 1);
    studio.setFailure(SimFailure::ZeroReads, 2);
    Bytes buffer(60);
    EXPECT_EQ(hid_read(device, buffer.data(), buffer.size()), -1);
    EXPECT_EQ(read(), Bytes(60, 0));
    EXPECT_EQ(read(), Bytes(60, 0));
    EXPECT_EQ(read(), padded({0x13, 0x01}, 60));

    // A read error for good until the fault is cleared.
    studio.setFailure(SimFailure::ReadErrors, -1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(hid_read(device, buffer.data(), buffer.size()), -1);
    }
    studio.setFailure(SimFailure::ReadErrors, 0);
    EXPECT_EQ(hid_read(device, buffer.data(), buffer.size()), 60);

    // The serial number read fails once and leaves the buffer as it was.
    studio.setFailure(SimFailure::SerialFails, 1);
    wchar_t serial[64] = {L'x', 0};
    EXPECT_EQ(hid_get_serial_number_string(device, serial, 63), -1);
    EXPECT_EQ(std::wstring(serial), L"x");
    EXPECT_EQ(hid_get_serial_number_string(device, serial, 63), 0);
    EXPECT_EQ(std::wstring(serial), L"KVB-0001");

    // Open and init fail once each.
    studio.setFailure(SimFailure::OpenFails, 1);
    EXPECT_EQ(hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, nullptr), nullptr);
    hid_device* second = hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, nullptr);
    EXPECT_NE(second, nullptr);
    hid_close(second);
    studio.setFailure(SimFailure::InitFails, 1);
    EXPECT_EQ(hid_init(), -1);
    EXPECT_EQ(hid_init(), 0);
    EXPECT_EQ(hid_open(0x1234, kBridgeUsbProductId, nullptr), nullptr);
}

TEST_F(StudioFixture, ScriptedReadsReplaceTheBridgesAnswers) {
    studio.setScriptedReads(true);
    studio.scriptRead({-1, {}});
    studio.scriptRead({60, {}});
    studio.scriptRead({3, {0x13, 0x01, 0x02, 0x03}}); // bytes past the count are not handed out
    studio.scriptRead({0, {0x55}});
    ASSERT_EQ(write({0x00, 0x13}), 65); // a status request: the bridge's answer is not read
    Bytes buffer(60, 0xEE);
    EXPECT_EQ(hid_read(device, buffer.data(), buffer.size()), -1);
    EXPECT_EQ(read(), Bytes(60, 0));
    EXPECT_EQ(read(), (Bytes{0x13, 0x01, 0x02}));
    EXPECT_EQ(read(), Bytes{});
    EXPECT_EQ(read(), Bytes{}) << "an empty script reads nothing";
    EXPECT_EQ(studio.inputReports().size(), 1u);

    studio.setScriptedReads(false); // the bridge's own answer was kept
    EXPECT_EQ(read(), padded({0x13, 0x01}, 60));
}

TEST_F(StudioFixture, UnpluggedBridgeAndMisusedHandles) {
    ASSERT_TRUE(studio.setBridgeAttached("KVB-0001", false));
    EXPECT_EQ(hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, nullptr), nullptr);
    // The handle that was open before fails every transfer.
    EXPECT_EQ(write({0x00, 0x13}), -1);
    Bytes buffer(60);
    EXPECT_EQ(hid_read(device, buffer.data(), buffer.size()), -1);
    ASSERT_TRUE(studio.setBridgeAttached("KVB-0001", true));
    EXPECT_EQ(write({0x00, 0x13}), 65);

    const SimHidCounters before = studio.counters();
    EXPECT_EQ(before.openHandles, 1u);
    EXPECT_EQ(before.invalidHandleCalls, 0u);
    EXPECT_EQ(before.blockingHandleReads, 0u);
    hid_close(device);
    EXPECT_EQ(write({0x00, 0x13}), -1); // a closed handle
    hid_close(device);
    device = nullptr;
    const SimHidCounters after = studio.counters();
    EXPECT_EQ(after.openHandles, 0u);
    EXPECT_EQ(after.invalidHandleCalls, 2u);

    hid_exit();
    hid_exit();
    EXPECT_EQ(studio.counters().exitsWithoutInit, 1u);
}

TEST_F(StudioFixture, ResetMakesOldHandlesStale) {
    radio(kChannelA, {0xFA, 0x10, 0x20, 0x31, 0x50, 0x57, 0xC6});
    studio.reset();
    EXPECT_EQ(write({0x00, 0x13}), -1);
    EXPECT_EQ(studio.unitValue(kKeyLight, 3), (Bytes{50, 0, 0}));
    EXPECT_TRUE(studio.outputReports().empty());
    device = hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, nullptr);
    ASSERT_NE(device, nullptr);
    hid_set_nonblocking(device, 1);
}

TEST(StudioCodes, CommandCodesStartCommandBlocks) {
    const SimCodeTable codes = SimStudio::instance().codes();
    const uint8_t padding = codes.option(23);
    ASSERT_EQ(std::popcount(padding), 1) << "the parameter bit is one bit";
    std::set<uint8_t> seen;
    for (int32_t item = 0; item <= 22; ++item) {
        SCOPED_TRACE(item);
        const uint8_t code = codes.option(item);
        EXPECT_NE(code, 0);
        EXPECT_EQ(code & padding, 0);
        EXPECT_NE(code, 0x76);
        EXPECT_TRUE(seen.insert(code).second) << "codes are distinct";
        EXPECT_EQ(codes.itemForCode(code), item);
    }
    // A query's filler and the write code are neither codes nor group or radio status values.
    for (uint8_t frame : {codes.option(24), codes.option(25)}) {
        EXPECT_EQ(seen.count(frame), 0u);
        EXPECT_GT(frame, 4);
        EXPECT_NE(frame, 0x40);
        EXPECT_EQ(frame & padding, 0);
    }
    // The USB direction codes the SDK writes when a bridge is selected.
    EXPECT_EQ(codes.option(26), 0xF7);
    EXPECT_EQ(codes.option(27), 0xFA);
    // The name query's parameter and offset carry the parameter bit.
    EXPECT_NE(codes.option(29) & padding, 0);
    EXPECT_NE(codes.option(30) & padding, 0);
    ASSERT_NE(codes.product(42), nullptr);
    ASSERT_NE(codes.product(44), nullptr);
    EXPECT_EQ(codes.product(42)->descriptor()[34], 100);
}

} // namespace
} // namespace iotSdk::sim
