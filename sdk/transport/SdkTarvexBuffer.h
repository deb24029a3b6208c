#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "wire/UsbBridge.h"

namespace iotSdk {

// One frame for a bridge: 65 bytes (one HID output report), a fixed header, a command byte at
// commandOffset and a payload behind the header. Writes past the end are dropped.
class SdkTarvexBuffer {
public:
    static constexpr size_t kCapacity = kUsbOutputReportSize;

    SdkTarvexBuffer() = default;
    virtual ~SdkTarvexBuffer() = default;

    SdkTarvexBuffer(const SdkTarvexBuffer&) = delete;
    SdkTarvexBuffer& operator=(const SdkTarvexBuffer&) = delete;

    // Defines the whole frame: the header, then zeros; the command goes to commandOffset.
    virtual void init(size_t headerLength, const uint8_t* header, size_t commandOffset);
    virtual uint8_t* data();
    virtual size_t size() const;
    // Writes the command bytes from commandOffset and empties the payload.
    virtual void setCommand(std::initializer_list<uint8_t> command);
    virtual void appendBytes(size_t count, const uint8_t* bytes);
    virtual void appendList(std::initializer_list<uint8_t> bytes);
    // Zeros everything behind the header and cuts the frame back to the header.
    virtual void clearPayload();

    void init(std::initializer_list<uint8_t> header, size_t commandOffset) {
        init(header.size(), header.begin(), commandOffset);
    }

    uint8_t frame[kCapacity]{};
    size_t commandOffset = 0;
    size_t length = 0;
    size_t headerLength = 0;
};

} // namespace iotSdk
