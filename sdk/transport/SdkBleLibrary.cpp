#include "sdk/transport/SdkBleLibrary.h"

#include "platform/WinLibrary.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/Task.h"
#include "sdk/transport/SdkBridgeDevice.h"

namespace iotSdk {

namespace {

template <typename Entry>
void bind(win::HMODULE library, const char* name, Entry* entry) {
    *entry = reinterpret_cast<Entry>(win::GetProcAddress(library, name));
}

} // namespace

SdkBleLibrary::SdkBleLibrary(SdkContext* context, const Callbacks& callbacks)
    : context(context), callbacks(callbacks) {}

bool SdkBleLibrary::load(const std::string& fileName) {
    win::HMODULE library = win::LoadLibraryA(fileName.c_str());
    if (library == nullptr) {
        return false;
    }
    bind(library, "kvIotBle_write", &bleWrite);
    bind(library, "kvIotBle_writeAndListen", &bleWriteAndListen);
    bind(library, "kvIotBle_bleAddProdut", &bleAddProduct);
    bind(library, "kvIotBle_factoryApi", &bleFactoryApi);
    bind(library, "kvIotBle_freeApi", &bleFreeApi);
    bind(library, "kvIotBle_executeCoreTask", &bleExecuteCoreTask);
    bind(library, "kvIotBle_executeRxTxTask", &bleExecuteRxTxTask);
    bind(library, "kvIotBle_executeUiTask", &bleExecuteUiTask);
    bind(library, "kv_BleBridgeDevice_get", &bleBridgeDeviceGet);
    loaded = true;
    return true;
}

bool SdkBleLibrary::create(void* hostContext) {
    if (bleFactoryApi == nullptr) {
        return false;
    }
    if (made) {
        return true;
    }
    made = true;
    bleApi =
        bleFactoryApi(hostContext, callbacks.decode, callbacks.enqueueCoreTask,
                      callbacks.enqueueRxTxTask, callbacks.enqueueUiTask, callbacks.executeCoreTask,
                      callbacks.executeRxTxTask, callbacks.executeUiTask);
    return true;
}

void SdkBleLibrary::release() {
    if (bleFreeApi != nullptr && bleApi != nullptr) {
        bleFreeApi(bleApi);
    }
}

bool SdkBleLibrary::libraryBridge(int64_t handle, void** native) const {
    *native = nullptr;
    if (handle == 0) {
        return true;
    }
    SdkBridgeDevice* bridge = SdkHandleRegistry::instance().bridge(handle, context);
    if (bridge == nullptr) {
        return false;
    }
    *native = Task::asPointer<void>(bridge->nativeHandle);
    return true;
}

int32_t SdkBleLibrary::addProduct(int32_t productId, size_t length, const char* name) {
    if (bleAddProduct == nullptr) {
        return kNotBound;
    }
    if (!givenNames.emplace(productId, name != nullptr ? std::string(name, length) : std::string())
             .second) {
        return StatusOk;
    }
    return bleAddProduct(bleApi, productId, length, name);
}

int32_t SdkBleLibrary::writeWith(KvIotBleWriteFn entry, SdkBridgeDevice* bridge, size_t length,
                                 const uint8_t* bytes) {
    if (entry == nullptr) {
        return kNotBound;
    }
    // The bridge is the core's own selected one, not a handle from outside: no lookup.
    void* native = bridge != nullptr ? Task::asPointer<void>(bridge->nativeHandle) : nullptr;
    return entry(native, length, bytes);
}

int32_t SdkBleLibrary::write(SdkBridgeDevice* bridge, size_t length, const uint8_t* bytes) {
    return writeWith(bleWrite, bridge, length, bytes);
}

int32_t SdkBleLibrary::writeAndListen(SdkBridgeDevice* bridge, size_t length,
                                      const uint8_t* bytes) {
    return writeWith(bleWriteAndListen, bridge, length, bytes);
}

KvIotBleExecuteTaskFn SdkBleLibrary::taskEntry(TaskEntry entry) const {
    switch (entry) {
    case TaskEntry::Core:
        return bleExecuteCoreTask;
    case TaskEntry::RxTx:
        return bleExecuteRxTxTask;
    case TaskEntry::Ui:
        return bleExecuteUiTask;
    }
    return nullptr;
}

int32_t SdkBleLibrary::executeTask(TaskEntry entry, Task* task) {
    KvIotBleExecuteTaskFn call = taskEntry(entry);
    if (call == nullptr) {
        return kNotBound;
    }
    void* owner = nullptr;
    if (task == nullptr || !libraryBridge(task->c, &owner)) {
        return StatusNullHandle;
    }
    return call(bleApi, static_cast<int32_t>(task->type), static_cast<int32_t>(task->subtype),
                Task::asPointer<void>(task->a), static_cast<uint64_t>(task->b), owner);
}

int32_t SdkBleLibrary::bridgeProperty(int64_t nativeBridge, uint32_t id, size_t* size,
                                      uint8_t** data) {
    if (bleBridgeDeviceGet == nullptr) {
        return StatusTransportNotOpen;
    }
    return bleBridgeDeviceGet(Task::asPointer<void>(nativeBridge), id, size, data);
}

} // namespace iotSdk
