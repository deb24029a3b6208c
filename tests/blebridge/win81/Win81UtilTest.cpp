// The text and byte parsers that read Bluetooth addresses from device ids and UUIDs from text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blebridge/core/BridgeService.h"
#include "blebridge/win81/UtilWindows8.h"

namespace win81Test {
namespace {

using iotBtWindows::UtilWindows8;
using Bytes = std::vector<uint8_t>;
constexpr uint8_t kUntouched = 0xEE;

struct PairCase {
    std::string text;
    int32_t status;
    bool written;
    uint8_t value;
};

TEST(Win81Util, HexPairToByte) {
    const PairCase cases[] = {
        {"7f", 0, true, 0x7F},
        {"A0", 0, true, 0xA0},
        {"09", 0, true, 0x09},
        {"fF", 0, true, 0xFF},
        {"G1", -1, true, 0x01}, // an invalid digit counts as 0, and is
                                // written all the same
        {"1g", -1, true, 0x10},
        {"-1", -1, true, 0x01},
        {"abc", -1, false, 0},
        {"a", -1, false, 0},
        {"", -1, false, 0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t out = kUntouched;
        EXPECT_EQ(UtilWindows8::hexPairToByte(c.text, &out), c.status);
        EXPECT_EQ(out, c.written ? c.value : kUntouched);
    }
    EXPECT_EQ(UtilWindows8::hexPairToByte("7f", nullptr), -1);
}

struct ReversedCase {
    const char* label;
    std::wstring text;
    size_t max;
    int32_t status;
    Bytes out; // the whole buffer of 10 afterwards
};

TEST(Win81Util, HexToBytesReversed) {
    const Bytes untouched(10, kUntouched);
    auto tail = [](Bytes head) {
        head.resize(10, kUntouched);
        return head;
    };
    const ReversedCase cases[] = {
        {"eight pairs, last pair first", L"0102030405060708", 8, 0, tail({8, 7, 6, 5, 4, 3, 2, 1})},
        {"six pairs, then zeros up to max", L"0a0b0c0d0e0f", 8, 0,
         tail({0x0f, 0x0e, 0x0d, 0x0c, 0x0b, 0x0a, 0, 0})},
        {"empty text zeroes max bytes", L"", 3, 0, tail({0, 0, 0})},
        {"odd length", L"123", 8, -1, untouched},
        {"longer than max", L"010203040506070809", 8, -1, untouched},
        {"an invalid digit is written as 0", L"01zz03", 4, -1, tail({0x03, 0x00, 0x01, 0})},
        {"a character beyond ASCII is no digit", L"\u0141\u0141", 1, -1, tail({0x00})},
    };
    for (const ReversedCase& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes out(10, kUntouched);
        EXPECT_EQ(UtilWindows8::hexToBytesReversed(c.text, c.max, out.data()), c.status);
        EXPECT_EQ(out, c.out);
    }
    EXPECT_EQ(UtilWindows8::hexToBytesReversed(L"0102", 8, nullptr), -1);
}

TEST(Win81Util, BytesToUInt64) {
    const uint8_t bytes[9] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88, 0x99};
    EXPECT_EQ(UtilWindows8::bytesToUInt64(8, bytes), 0x8807060504030201u);
    EXPECT_EQ(UtilWindows8::bytesToUInt64(9, bytes), 0x8807060504030201u) << "only the first 8";
    EXPECT_EQ(UtilWindows8::bytesToUInt64(7, bytes), 0u);
    EXPECT_EQ(UtilWindows8::bytesToUInt64(8, nullptr), 0u);
}

struct UuidCase {
    const char* label;
    std::string text;
    int32_t status;
    iotBtWindows::ble::Guid guid;
};

TEST(Win81Util, ParseUuid) {
    using iotBtWindows::BridgeService;
    const iotBtWindows::ble::Guid zero{};
    const UuidCase cases[] = {
        {"bridge service", BridgeService::serviceText, 0, BridgeService::service},
        {"notify characteristic", BridgeService::notifyCharacteristicText, 0,
         BridgeService::notifyCharacteristic},
        {"upper case", "6E400002-B5A3-F393-E0A9-E50E24DCCA9E", 0,
         BridgeService::writeCharacteristic},
        {"fields most significant first",
         "01020304-0506-0708-090a-0b0c0d0e0f10",
         0,
         {0x01020304, 0x0506, 0x0708, {0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10}}},
        {"no hyphen at 8", "6e400001xb5a3-f393-e0a9-e50e24dcca9e", -1, zero},
        {"hyphen moved", "6e40000-1b5a3-f393-e0a9-e50e24dcca9e", -1, zero},
        {"too short", "6e400001-b5a3-f393-e0a9-e50e24dcca9", -1, zero},
        {"braces", "{6e400001-b5a3-f393-e0a9-e50e24dcca9e}", -1, zero},
        {"a z digit",
         "6e400001-b5a3-f393-e0a9-e50e24dcca9z",
         -1,
         {0x6e400001, 0xb5a3, 0xf393, {0xe0, 0xa9, 0xe5, 0x0e, 0x24, 0xdc, 0xca, 0x90}}},
    };
    for (const UuidCase& c : cases) {
        SCOPED_TRACE(c.label);
        int32_t status = 7;
        EXPECT_EQ(UtilWindows8::parseUuid(c.text, &status), c.guid);
        EXPECT_EQ(status, c.status);
    }
    // Without a status pointer the GUID still comes back.
    EXPECT_EQ(UtilWindows8::parseUuid(BridgeService::serviceText, nullptr), BridgeService::service);
}

} // namespace
} // namespace win81Test
