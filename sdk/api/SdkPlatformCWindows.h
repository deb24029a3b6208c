#pragma once

#include "sdk/base/SdkPlatform.h"

namespace iotSdk {

// The platform of a C host: transports and buffers of this system; threads are not attached.
class SdkPlatformCWindows : public SdkPlatform {
public:
    explicit SdkPlatformCWindows(SdkContext* context) : SdkPlatform(context) {}
    ~SdkPlatformCWindows() override = default;

    bool connectUsbBridge() override;
    SdkTarvexInterface* createUsbInterface() override;
    SdkTarvexInterface* createBleInterface() override;
    SdkTarvexBuffer* createRadioBuffer() override;
    SdkTarvexBuffer* createControlBuffer() override;
    void selectUsbLink() override;
    void attachThread(AppThread* thread) override;
};

} // namespace iotSdk
