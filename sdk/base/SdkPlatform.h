#pragma once

namespace iotSdk {

struct SdkContext;
class SdkTarvexInterface;
class SdkTarvexBuffer;
class AppThread;

// What depends on the host and the operating system: the transports, the USB frame buffers,
// the USB connection and link, and attaching new threads to the host.
class SdkPlatform {
public:
    explicit SdkPlatform(SdkContext* context) : context(context) {}
    virtual ~SdkPlatform() = default;

    virtual bool connectUsbBridge() = 0;
    virtual SdkTarvexInterface* createUsbInterface() = 0;
    virtual SdkTarvexInterface* createBleInterface() = 0;
    virtual SdkTarvexBuffer* createRadioBuffer() = 0;
    virtual SdkTarvexBuffer* createControlBuffer() = 0;
    virtual void selectUsbLink() = 0;
    virtual void attachThread(AppThread* thread) = 0;

    SdkContext* context;
};

} // namespace iotSdk
