#include "sdk/api/SdkPlatformCWindows.h"

#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/AppThread.h"
#include "sdk/transport/SdkTarvexBuffer.h"
#include "sdk/transport/SdkTarvexInterface.h"
#include "sdk/transport/SdkTarvexInterfaceBleWindows.h"
#include "sdk/transport/SdkTarvexInterfaceUsb.h"

namespace iotSdk {

bool SdkPlatformCWindows::connectUsbBridge() {
    SdkTarvexInterface* usb = context->module->interfaces[0];
    return usb != nullptr && usb->connect();
}

SdkTarvexInterface* SdkPlatformCWindows::createUsbInterface() {
    auto* usb = new SdkTarvexInterfaceUsb(context);
    usb->open();
    return usb;
}

SdkTarvexInterface* SdkPlatformCWindows::createBleInterface() {
    auto* ble = new SdkTarvexInterfaceBleWindows(context);
    ble->open();
    return ble;
}

SdkTarvexBuffer* SdkPlatformCWindows::createRadioBuffer() {
    auto* buffer = new SdkTarvexBuffer();
    const uint8_t header[3] = {0x00, 0x00,
                               context->module->getFlag(ModuleOption::KvtxExtraEncryption)};
    buffer->init(3, header, 1);
    return buffer;
}

SdkTarvexBuffer* SdkPlatformCWindows::createControlBuffer() {
    auto* buffer = new SdkTarvexBuffer();
    const uint8_t header[2] = {0x00, 0x00};
    buffer->init(2, header, 1);
    return buffer;
}

void SdkPlatformCWindows::selectUsbLink() { context->module->activeLink = 0; }

void SdkPlatformCWindows::attachThread(AppThread* thread) { thread->env.store(nullptr); }

} // namespace iotSdk
