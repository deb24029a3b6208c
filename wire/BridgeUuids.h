#pragma once

#include <cstdint>

namespace iotSdk {

// The GATT service a BLE bridge offers: frames are written without response to the write
// characteristic, answers arrive as notifications of the notify characteristic. Each UUID is
// written once, as text; its fields are read from that text at compile time.
struct BridgeUuids {
    static constexpr const char* kService = "6e400001-b5a3-f393-e0a9-e50e24dcca9e";
    static constexpr const char* kWriteCharacteristic = "6e400002-b5a3-f393-e0a9-e50e24dcca9e";
    static constexpr const char* kNotifyCharacteristic = "6e400003-b5a3-f393-e0a9-e50e24dcca9e";

    // The UUID of a text of the form 8-4-4-4-12 hexadecimal digits as a GUID type with the
    // fields data1 (32 bits), data2, data3 (16 bits) and data4 (8 bytes), such as the
    // platform layer's.
    template <typename Guid>
    static constexpr Guid guid(const char* text) {
        Guid value{};
        value.data1 = static_cast<uint32_t>(field(text, 0, 8));
        value.data2 = static_cast<uint16_t>(field(text, 9, 4));
        value.data3 = static_cast<uint16_t>(field(text, 14, 4));
        constexpr int kData4At[8] = {19, 21, 24, 26, 28, 30, 32, 34};
        for (int i = 0; i < 8; ++i) {
            value.data4[i] = static_cast<uint8_t>(field(text, kData4At[i], 2));
        }
        return value;
    }

private:
    static constexpr uint32_t digit(char c) {
        return c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
               : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
                                      : static_cast<uint32_t>(c - 'A' + 10);
    }
    static constexpr uint32_t field(const char* text, int at, int digits) {
        uint32_t value = 0;
        for (int i = 0; i < digits; ++i) {
            value = value * 16 + digit(text[at + i]);
        }
        return value;
    }
};

} // namespace iotSdk
