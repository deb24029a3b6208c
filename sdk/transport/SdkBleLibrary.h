#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "korvane/kvIotBle.h"

namespace iotSdk {

struct SdkContext;
class SdkBridgeDevice;
class Task;

// A loaded BLE bridge library: its nine exports, bound by name, and the library instance made
// through its factory. Every call the core makes into the library goes through here, with the
// core's bridges translated into the library's own bridge objects. Entry points stay null until
// bound; an operation whose export is missing returns kNotBound and calls nothing.
class SdkBleLibrary {
public:
    // The core's callbacks that the library stores; the host bindings supply them.
    struct Callbacks {
        KvIotBleDecodeCallback decode = nullptr;
        KvIotBleTaskCallback enqueueCoreTask = nullptr;
        KvIotBleTaskCallback enqueueRxTxTask = nullptr;
        KvIotBleTaskCallback enqueueUiTask = nullptr;
        KvIotBleTaskCallback executeCoreTask = nullptr;
        KvIotBleTaskCallback executeRxTxTask = nullptr;
        KvIotBleTaskCallback executeUiTask = nullptr;
    };

    // The library's three task exports.
    enum class TaskEntry { Core, RxTx, Ui };

    static constexpr int32_t kNotBound = -1;

    SdkBleLibrary(SdkContext* context, const Callbacks& callbacks);

    // Loads the library by its bare file name (only from the core library's own directory) and
    // binds its exports; false, with the entry points left as they were, when it cannot be
    // loaded.
    bool load(const std::string& fileName);
    bool isLoaded() const { return loaded; }
    // Makes the library instance for the host context, once; false without a bound factory.
    bool create(void* hostContext);
    // Releases the library instance at the SDK's release, with no task of it running: its
    // bridges are disconnected, its discovery stops and it calls back no more. The library
    // itself stays loaded.
    void release();

    // The library's object for the bridge named by handle: null for 0. False when the handle
    // names no bridge of this instance; nothing is then to be passed on.
    bool libraryBridge(int64_t handle, void** native) const;

    // Result of the library's call, or kNotBound. A product and name given before are not
    // given again (0).
    int32_t addProduct(int32_t productId, size_t length, const char* name);
    // A frame to the bridge, which may be null (the library then does nothing).
    int32_t write(SdkBridgeDevice* bridge, size_t length, const uint8_t* bytes);
    int32_t writeAndListen(SdkBridgeDevice* bridge, size_t length, const uint8_t* bytes);
    // Passes the task's type, subtype, a and b and, as its bridge, the library's object for the
    // bridge that c names. StatusNullHandle without calling for a null task or a c that names no
    // bridge of this instance. The task stays with the caller.
    int32_t executeTask(TaskEntry entry, Task* task);
    // A property of the library's bridge object; StatusTransportNotOpen without the export.
    int32_t bridgeProperty(int64_t nativeBridge, uint32_t id, size_t* size, uint8_t** data);

    SdkContext* context;
    Callbacks callbacks;

    void* bleApi = nullptr;
    KvIotBleWriteFn bleWrite = nullptr;
    KvIotBleWriteFn bleWriteAndListen = nullptr;
    KvIotBleAddProductFn bleAddProduct = nullptr;
    KvIotBleFactoryApiFn bleFactoryApi = nullptr;
    KvIotBleFreeApiFn bleFreeApi = nullptr;
    KvIotBleExecuteTaskFn bleExecuteCoreTask = nullptr;
    KvIotBleExecuteTaskFn bleExecuteRxTxTask = nullptr;
    KvIotBleExecuteTaskFn bleExecuteUiTask = nullptr;
    KvIotBleBridgeGetFn bleBridgeDeviceGet = nullptr;

private:
    bool loaded = false;
    bool made = false;
    // The product ids and names the library instance has been given.
    std::set<std::pair<int32_t, std::string>> givenNames;

    KvIotBleExecuteTaskFn taskEntry(TaskEntry entry) const;
    int32_t writeWith(KvIotBleWriteFn entry, SdkBridgeDevice* bridge, size_t length,
                      const uint8_t* bytes);
};

} // namespace iotSdk
