#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace iotSdk {

class SdkBridgeDevice;

// What a link needs of the radio module it serves. The module implements it.
class SdkLinkOwner {
public:
    // The selected bridge; null until the first selection.
    virtual SdkBridgeDevice* selectedBridge() = 0;
    // The radio settings that configure frames carry.
    virtual uint8_t configuredChannel() = 0;
    virtual uint8_t configuredMode() = 0;
    virtual uint8_t configuredExtra() = 0;
    // Writes one byte of the option table.
    virtual void setOption(uint64_t index, uint8_t value) = 0;
    // (product id, name) of every product with a BLE name prefix, in ascending id order.
    virtual std::vector<std::pair<uint32_t, std::string>> bleProductNames() = 0;

protected:
    ~SdkLinkOwner() = default;
};

} // namespace iotSdk
