#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace iotSdk {

// True when all count bytes are zero (also for count 0).
inline bool bytesAllZero(size_t count, const uint8_t* bytes) {
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// Lower-case hexadecimal text of count bytes, two digits each, no separators.
inline std::string bytesToHex(size_t count, const uint8_t* bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace iotSdk
