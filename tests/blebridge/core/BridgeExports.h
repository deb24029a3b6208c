#pragma once

// A BLE bridge library's exports, bound by name from the library at a path, as the core SDK
// binds them.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "korvane/kvIotBle.h"
#include "sdk/SdkVersion.h"

namespace bleTestSupport {

struct BridgeExports {
    KvIotBleFactoryApiFn factoryApi = nullptr;
    KvIotBleFreeApiFn freeApi = nullptr;
    KvIotBleAddProductFn addProduct = nullptr;
    KvIotBleExecuteTaskFn executeCoreTask = nullptr;
    KvIotBleExecuteTaskFn executeRxTxTask = nullptr;
    KvIotBleExecuteTaskFn executeUiTask = nullptr;
    KvIotBleWriteFn write = nullptr;
    KvIotBleWriteFn writeAndListen = nullptr;
    KvIotBleBridgeGetFn bridgeGet = nullptr;

    // The library is never unloaded. A library that does not load is a test failure and leaves
    // every export null.
    static BridgeExports load(const std::string& path) {
        BridgeExports exports;
        void* handle = dlopen(path.c_str(), RTLD_NOW);
        if (handle == nullptr) {
            ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
            return exports;
        }
        bind(handle, "kvIotBle_factoryApi", &exports.factoryApi);
        bind(handle, "kvIotBle_freeApi", &exports.freeApi);
        bind(handle, "kvIotBle_bleAddProdut", &exports.addProduct);
        bind(handle, "kvIotBle_executeCoreTask", &exports.executeCoreTask);
        bind(handle, "kvIotBle_executeRxTxTask", &exports.executeRxTxTask);
        bind(handle, "kvIotBle_executeUiTask", &exports.executeUiTask);
        bind(handle, "kvIotBle_write", &exports.write);
        bind(handle, "kvIotBle_writeAndListen", &exports.writeAndListen);
        bind(handle, "kv_BleBridgeDevice_get", &exports.bridgeGet);
        return exports;
    }

    // The Windows 10 library's file in the directory.
    static std::string win10Library(const std::string& directory) {
        return directory + "/KorvaneSoftwareBleWin10-" + iotSdk::kSdkVersion + ".dll";
    }

private:
    template <typename Fn>
    static void bind(void* handle, const char* name, Fn* fn) {
        *fn = reinterpret_cast<Fn>(dlsym(handle, name));
    }
};

} // namespace bleTestSupport
