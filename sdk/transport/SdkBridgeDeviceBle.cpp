#include "sdk/transport/SdkBridgeDeviceBle.h"

#include "sdk/base/LinkType.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskScan.h"
#include "sdk/transport/SdkBleLibrary.h"

namespace iotSdk {

SdkBridgeDeviceBle::SdkBridgeDeviceBle(SdkContext* context) : SdkBridgeDevice(context) {
    const uint8_t zero = 0;
    setPropertyBytes(BridgeProperty::ProductId, 1, &zero);
    setPropertyBytes(BridgeProperty::Connected, 1, &zero);
}

int32_t SdkBridgeDeviceBle::getProperty(uint32_t id, size_t* size, uint8_t** data) {
    if (id == BridgeProperty::ProductId || id == BridgeProperty::Connected) {
        return getOwnProperty(id, size, data);
    }
    if (id >= BridgeProperty::Count) {
        return StatusUnsupported;
    }
    if (context == nullptr || context->bleLibrary == nullptr) {
        // No library to ask.
        return StatusTransportNotOpen;
    }
    return context->bleLibrary->bridgeProperty(nativeHandle, id, size, data);
}

int32_t SdkBridgeDeviceBle::linkType() { return kLinkTypeBle; }

void SdkBridgeDeviceBle::scan() {
    const uint8_t zero = 0;
    setPropertyBytes(BridgeProperty::Connected, 1, &zero);
    if (context == nullptr || context->bleLibrary == nullptr) {
        return;
    }
    TaskScan task(code(ScanStep::ConnectRequest), 0, 0, handleOf(this), 0);
    context->bleLibrary->executeTask(SdkBleLibrary::TaskEntry::RxTx, &task);
}

} // namespace iotSdk
