// The C boundary of a BLE bridge library. Nothing throws across it: every export catches. A
// caught failure gives the factory's null handle, kvIotBle_bleAddProdut's 2, the property
// read's 3 (as for an unknown bridge) and 0 from every other export.

#include "korvane/kvIotBle.h"

#include <string>
#include <utility>

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BleManager.h"
#include "blebridge/core/BridgeDevice.h"
#include "blebridge/core/LiveBridges.h"
#include "blebridge/core/OpCodes.h"
#include "blebridge/core/OpDispatcherCore.h"
#include "blebridge/core/OpDispatcherRxTx.h"
#include "blebridge/core/OpDispatcherUi.h"
#include "blebridge/core/OpHandlerRxTx.h"
#include "blebridge/core/OpTaskInit.h"
#include "blebridge/core/OpTaskInsert.h"
#include "blebridge/core/OpTaskScan.h"
#include "blebridge/core/OpTaskStatus.h"
#include "blebridge/core/OpThreadRxTx.h"
#include "blebridge/core/Platform.h"
#include "blebridge/core/Util.h"

using namespace iotBtWindows;

namespace {

BleContext* contextOf(void* handle) {
    return handle != nullptr ? static_cast<BleManager*>(handle)->context : nullptr;
}

OpDispatcher* coreDispatcher(BleContext* context) { return context->dispatcherCore; }
OpDispatcher* rxTxDispatcher(BleContext* context) { return context->dispatcherRxTx; }
OpDispatcher* uiDispatcher(BleContext* context) { return context->dispatcherUi; }

using DispatcherOf = OpDispatcher* (*)(BleContext* context);

// Builds the task of the kind for this call and runs it through the dispatcher. The owner is
// passed on only when it is a live bridge of this instance.
int32_t executeTask(void* handle, DispatcherOf dispatcherOf, int32_t kind, int32_t taskCode,
                    void* data, uint64_t value, void* owner) {
    try {
        BleContext* context = contextOf(handle);
        if (context == nullptr) {
            return OpStatusNullHandle;
        }
        OpDispatcher* dispatcher = dispatcherOf(context);
        BridgeDevice* bridge = LiveBridges::find(owner, context);
        switch (static_cast<OpKind>(kind)) {
        case OpKind::Init: {
            OpTaskInit task(taskCode, data, value, bridge);
            return task.accept(*dispatcher);
        }
        case OpKind::Insert: {
            OpTaskInsert task(taskCode, data, value, bridge);
            return task.accept(*dispatcher);
        }
        case OpKind::Scan: {
            OpTaskScan task(taskCode, data, value, bridge);
            return task.accept(*dispatcher);
        }
        case OpKind::Status: {
            OpTaskStatus task(taskCode, data, value, bridge);
            return task.accept(*dispatcher);
        }
        default:
            return OpStatusUnsupported;
        }
    } catch (...) {
        return OpStatusOk;
    }
}

} // namespace

#if defined(_WIN32)
#include <windows.h>

// The library entry point: nothing to set up or tear down.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif

extern "C" {

KV_IOT_BLE_EXPORT void* kvIotBle_factoryApi(void* hostContext, KvIotBleDecodeCallback decode,
                                            KvIotBleTaskCallback enqueueCoreTask,
                                            KvIotBleTaskCallback enqueueRxTxTask,
                                            KvIotBleTaskCallback enqueueUiTask,
                                            KvIotBleTaskCallback executeCoreTask,
                                            KvIotBleTaskCallback executeRxTxTask,
                                            KvIotBleTaskCallback executeUiTask) {
    try {
        auto* context = new BleContext();
        context->hostContext = hostContext;
        context->decode = decode;
        context->enqueueCoreTask = enqueueCoreTask;
        context->enqueueRxTxTask = enqueueRxTxTask;
        context->enqueueUiTask = enqueueUiTask;
        context->executeCoreTask = executeCoreTask;
        context->executeRxTxTask = executeRxTxTask;
        context->executeUiTask = executeUiTask;
        context->util = new Util(context);
        context->platform = context->util->createPlatform();
        context->bleManager = context->platform->createBleManager();
        context->threadRxTx = new OpThreadRxTx(context);
        context->notifications = context->threadRxTx;
        context->dispatcherCore = new OpDispatcherCore(context);
        context->dispatcherRxTx = new OpDispatcherRxTx(context);
        context->dispatcherUi = new OpDispatcherUi(context);
        context->handlerRxTx = new OpHandlerRxTx(context);
        return context->bleManager;
    } catch (...) {
        return nullptr;
    }
}

KV_IOT_BLE_EXPORT void kvIotBle_freeApi(void* handle) {
    try {
        // The instance's objects stay (the host's records may still name them); its work for
        // the host ends, and nothing reaches the host from now on, the teardown included.
        BleContext* context = contextOf(handle);
        if (context != nullptr && !context->released.exchange(true)) {
            context->handlerRxTx->onRelease();
        }
    } catch (...) {
    }
}

KV_IOT_BLE_EXPORT int32_t kvIotBle_bleAddProdut(void* handle, int32_t productId, size_t length,
                                                const char* name) {
    try {
        BleContext* context = contextOf(handle);
        if (context == nullptr) {
            return OpStatusNullHandle;
        }
        // A null name is refused unless it is empty: an empty name would claim every bridge.
        if (name == nullptr && length > 0) {
            return OpStatusNullHandle;
        }
        // Built before the entry is touched, so a length that cannot be stored changes nothing.
        std::string stored = name != nullptr ? std::string(name, length) : std::string();
        context->products[productId] = std::move(stored);
        return OpStatusOk;
    } catch (...) {
        return OpStatusSizeDiffers;
    }
}

KV_IOT_BLE_EXPORT int32_t kvIotBle_executeCoreTask(void* handle, int32_t kind, int32_t code,
                                                   void* data, uint64_t value, void* owner) {
    return executeTask(handle, coreDispatcher, kind, code, data, value, owner);
}

KV_IOT_BLE_EXPORT int32_t kvIotBle_executeRxTxTask(void* handle, int32_t kind, int32_t code,
                                                   void* data, uint64_t value, void* owner) {
    return executeTask(handle, rxTxDispatcher, kind, code, data, value, owner);
}

KV_IOT_BLE_EXPORT int32_t kvIotBle_executeUiTask(void* handle, int32_t kind, int32_t code,
                                                 void* data, uint64_t value, void* owner) {
    return executeTask(handle, uiDispatcher, kind, code, data, value, owner);
}

KV_IOT_BLE_EXPORT int32_t kvIotBle_write(void* bridge, size_t length, const uint8_t* data) {
    try {
        if (BridgeDevice* device = LiveBridges::find(bridge)) {
            device->context->handlerRxTx->write(device, length, data);
        }
    } catch (...) {
    }
    return 0;
}

KV_IOT_BLE_EXPORT int32_t kvIotBle_writeAndListen(void* bridge, size_t length,
                                                  const uint8_t* data) {
    try {
        if (BridgeDevice* device = LiveBridges::find(bridge)) {
            device->context->handlerRxTx->writeAndListen(device, length, data);
        }
    } catch (...) {
    }
    return 0;
}

KV_IOT_BLE_EXPORT int32_t kv_BleBridgeDevice_get(void* bridge, uint32_t id, size_t* size,
                                                 uint8_t** data) {
    try {
        BridgeDevice* device = LiveBridges::find(bridge);
        if (device == nullptr) {
            return OpStatusNullHandle;
        }
        return device->getProperty(static_cast<int32_t>(id), size, data);
    } catch (...) {
        return OpStatusNullHandle;
    }
}

} // extern "C"
