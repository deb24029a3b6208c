#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ble/BleTypes.h"

namespace iotBtWindows {

struct BleContext;
class Platform;

// The first object of a library instance: it picks the backend.
class Util {
public:
    explicit Util(BleContext* context);
    virtual ~Util();

    // A new platform of this library's backend for the same context. Defined by the backend
    // (each bridge library links exactly one).
    Platform* createPlatform();

    // Text and byte parsers of the backend that reads addresses and UUIDs from text (defined by
    // that backend). Each status is 0 for success, -1 for failure.
    static int32_t hexPairToByte(const std::string& text, uint8_t* out);
    static int32_t hexToBytesReversed(const std::wstring& text, size_t max, uint8_t* out);
    static uint64_t bytesToUInt64(size_t length, const uint8_t* bytes);
    static ble::Guid parseUuid(const std::string& text, int32_t* status);

    BleContext* context;
};

} // namespace iotBtWindows
