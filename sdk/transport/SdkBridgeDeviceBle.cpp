#include "sdk/transport/SdkBridgeDeviceBle.h"

#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskScan.h"
#include "sdk/runtime/SdkRxTxThread.h"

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
    if (context == nullptr || context->bleBridgeDeviceGet == nullptr) {
        // No library to ask.
        return StatusTransportNotOpen;
    }
    const int64_t result =
        context->bleBridgeDeviceGet(Task::asPointer<void>(nativeHandle), id, size, data);
    return static_cast<int32_t>(result);
}

int32_t SdkBridgeDeviceBle::linkType() { return 1; }

void SdkBridgeDeviceBle::scan() {
    const uint8_t zero = 0;
    setPropertyBytes(BridgeProperty::Connected, 1, &zero);
    if (context == nullptr || context->rxTxThread == nullptr) {
        return;
    }
    TaskScan task(code(ScanStep::ConnectRequest), 0, 0, Task::fromPointer(this), 0);
    context->rxTxThread->bleExecuteRxTxTask(&task);
}

} // namespace iotSdk
