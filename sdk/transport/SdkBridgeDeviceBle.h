#pragma once

#include <cstdint>

#include "sdk/transport/SdkBridgeDevice.h"

namespace iotSdk {

// A bridge that a BLE library found and registered; its matched product, name and address
// are read from the library.
class SdkBridgeDeviceBle : public SdkBridgeDevice {
public:
    explicit SdkBridgeDeviceBle(SdkContext* context);

    int32_t getProperty(uint32_t id, size_t* size, uint8_t** data) override;
    int32_t linkType() override;
    // Marks the bridge not connected and asks the library to connect it.
    void scan() override;

    // Key of the bridge in the context's BLE bridge map.
    uint64_t bleAddress = 0;
};

} // namespace iotSdk
