#include "sdk/transport/SdkBridgeDeviceUsb.h"

#include <cstring>

#include "sdk/base/LinkType.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/TaskScan.h"
#include "sdk/transport/SdkWorkerLine.h"

namespace iotSdk {

SdkBridgeDeviceUsb::SdkBridgeDeviceUsb(SdkContext* context) : SdkBridgeDevice(context) {
    const uint8_t one = 1;
    setPropertyBytes(BridgeProperty::Connected, 1, &one);
    ArrayBuffering<uint8_t>* nameBuffer = properties[BridgeProperty::Name];
    const size_t length = std::strlen(kBridgeName);
    uint8_t* bytes = nameBuffer->data();
    for (size_t i = 0; i < nameBuffer->size(); ++i) {
        bytes[i] = i < length ? static_cast<uint8_t>(kBridgeName[i]) : 0;
    }
}

int32_t SdkBridgeDeviceUsb::getProperty(uint32_t id, size_t* size, uint8_t** data) {
    return getOwnProperty(id, size, data);
}

int32_t SdkBridgeDeviceUsb::linkType() { return kLinkTypeUsb; }

void SdkBridgeDeviceUsb::scan() {
    if (context == nullptr || context->workerLine == nullptr) {
        return;
    }
    TaskScan task(code(ScanStep::BridgeConnected), 0, 0, handleOf(this), 0);
    context->workerLine->executeSync(&task);
}

} // namespace iotSdk
