#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ble/BleTypes.h"

namespace iotBtWindows {

// The Windows 8.1 backend's parsers of the text it reads: Bluetooth addresses from device ids
// and UUIDs from their text. Each status is 0 for success, -1 for failure.
class UtilWindows8 {
public:
    // Two hexadecimal digits; -1 (nothing written) for another length or a null out, and -1
    // with the other digits' value written when a character is no digit.
    static int32_t hexPairToByte(const std::string& text, uint8_t* out);
    // Pairs of digits, the last pair into out[0]; out[length / 2] to out[max - 1] zeroed.
    static int32_t hexToBytesReversed(const std::wstring& text, size_t max, uint8_t* out);
    // The first 8 bytes, least significant first; 0 for fewer or none.
    static uint64_t bytesToUInt64(size_t length, const uint8_t* bytes);
    // A UUID of the form 8-4-4-4-12 digits; the zero GUID and -1 for another form.
    static ble::Guid parseUuid(const std::string& text, int32_t* status);
};

} // namespace iotBtWindows
