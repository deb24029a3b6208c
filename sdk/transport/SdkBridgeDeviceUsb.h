#pragma once

#include "sdk/transport/SdkBridgeDevice.h"

namespace iotSdk {

// The bridge on the USB link, registered under its serial number when the link connects.
class SdkBridgeDeviceUsb : public SdkBridgeDevice {
public:
    static constexpr const char* kBridgeName = "Korvane Bridge";

    explicit SdkBridgeDeviceUsb(SdkContext* context);

    int32_t getProperty(uint32_t id, size_t* size, uint8_t** data) override;
    int32_t linkType() override;
    // Runs the bridge-connected step at once on the calling thread.
    void scan() override;
};

} // namespace iotSdk
