#include "blebridge/core/OpDispatcherRxTx.h"

#include "blebridge/core/BleContext.h"
#include "blebridge/core/OpCodes.h"
#include "blebridge/core/OpHandlerRxTx.h"
#include "blebridge/core/OpTaskInit.h"
#include "blebridge/core/OpTaskInsert.h"
#include "blebridge/core/OpTaskScan.h"
#include "blebridge/core/OpTaskStatus.h"

namespace iotBtWindows {

int32_t OpDispatcherRxTx::dispatchStatus(OpTaskStatus& task) {
    if (task.code == code(StatusKind::BridgeStatus)) {
        context->handlerRxTx->onStatusRequest(task);
    }
    return 0;
}

int32_t OpDispatcherRxTx::dispatchScan(OpTaskScan& task) {
    OpHandlerRxTx* handler = context->handlerRxTx;
    switch (static_cast<ScanStep>(task.code)) {
    case ScanStep::ConnectRequest:
        handler->onConnectRequest(task);
        break;
    case ScanStep::DeviceReady:
        handler->onDeviceReady(task);
        break;
    case ScanStep::DiscoveryDone:
        handler->onDiscoveryDone(task);
        break;
    default:
        break;
    }
    return 0;
}

int32_t OpDispatcherRxTx::dispatchInsert(OpTaskInsert& task) {
    OpHandlerRxTx* handler = context->handlerRxTx;
    switch (static_cast<InsertKind>(task.code)) {
    case InsertKind::BridgeFound:
        handler->onBridgeFound(task);
        break;
    case InsertKind::SetHostId:
        handler->onSetHostId(task);
        break;
    default:
        break;
    }
    return 0;
}

int32_t OpDispatcherRxTx::dispatchInit(OpTaskInit& task) {
    OpHandlerRxTx* handler = context->handlerRxTx;
    switch (static_cast<InitStep>(task.code)) {
    case InitStep::RestartScan:
        handler->onRestartScan();
        break;
    case InitStep::DisconnectBridge:
        handler->onDisconnect(task);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace iotBtWindows
