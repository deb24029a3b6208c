#include "blebridge/win81/UtilWindows8.h"

namespace iotBtWindows {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = -1;
constexpr size_t kUuidLength = 36;
// Stands for a character that cannot be a digit.
constexpr char kNoDigit = '?';
constexpr size_t kUuidHyphens[] = {8, 13, 18, 23};
// Where each of the UUID's 16 bytes starts in its text.
constexpr size_t kUuidPairs[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

// The value of a hexadecimal digit, or -1.
int digitValue(unsigned int c) {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int>(c - 'a' + 10);
    }
    return -1;
}

} // namespace

int32_t UtilWindows8::hexPairToByte(const std::string& text, uint8_t* out) {
    if (text.size() != 2 || out == nullptr) {
        return kFailed;
    }
    int32_t status = kOk;
    int value = 0;
    for (char c : text) {
        int digit = digitValue(static_cast<unsigned char>(c));
        if (digit < 0) {
            digit = 0;
            status = kFailed;
        }
        value = value * 16 + digit;
    }
    *out = static_cast<uint8_t>(value);
    return status;
}

int32_t UtilWindows8::hexToBytesReversed(const std::wstring& text, size_t max, uint8_t* out) {
    const size_t length = text.size();
    if (length % 2 != 0 || max < length / 2 || out == nullptr) {
        return kFailed;
    }
    const size_t pairs = length / 2;
    int32_t status = kOk;
    for (size_t i = 0; i < pairs; ++i) {
        std::string pair(2, '\0');
        for (size_t k = 0; k < 2; ++k) {
            const auto c = static_cast<unsigned long>(text[2 * i + k]);
            // A character beyond ASCII is no digit, whatever its low byte.
            pair[k] = c <= 0x7F ? static_cast<char>(c) : kNoDigit;
        }
        if (hexPairToByte(pair, &out[pairs - 1 - i]) != kOk) {
            status = kFailed;
        }
    }
    for (size_t i = pairs; i < max; ++i) {
        out[i] = 0;
    }
    return status;
}

uint64_t UtilWindows8::bytesToUInt64(size_t length, const uint8_t* bytes) {
    if (length < 8 || bytes == nullptr) {
        return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) {
        value |= uint64_t{bytes[i]} << (8 * i);
    }
    return value;
}

ble::Guid UtilWindows8::parseUuid(const std::string& text, int32_t* status) {
    ble::Guid guid;
    bool wellFormed = text.size() == kUuidLength;
    for (size_t i = 0; wellFormed && i < 4; ++i) {
        wellFormed = text[kUuidHyphens[i]] == '-';
    }
    if (!wellFormed) {
        if (status != nullptr) {
            *status = kFailed;
        }
        return guid;
    }
    int32_t result = kOk;
    uint8_t bytes[16] = {};
    for (size_t i = 0; i < 16; ++i) {
        if (hexPairToByte(text.substr(kUuidPairs[i], 2), &bytes[i]) != kOk) {
            result = kFailed;
        }
    }
    guid.data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                 (uint32_t{bytes[2]} << 8) | bytes[3];
    guid.data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (size_t i = 0; i < 8; ++i) {
        guid.data4[i] = bytes[8 + i];
    }
    if (status != nullptr) {
        *status = result;
    }
    return guid;
}

} // namespace iotBtWindows
