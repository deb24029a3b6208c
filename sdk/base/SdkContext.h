#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "sdk/base/TimingTable.h"

namespace iotSdk {

class SdkLogger;
class SdkTarvexModule;
class SdkRxTxThread;
class SdkRxTxTaskHandler;
class SdkRxTxConfigHandlerRead;
class SdkRxTxConfigHandlerWrite;
class SdkRxTxConfigHandlerReceive;
class SdkRxTxConfigHandlerValidate;
class SdkRxTxConfigHandlerSend;
class SdkCoreThread;
class SdkCoreTaskHandler;
class SdkUIThread;
class SdkUITaskHandler;
class SdkUIConfigHandler;
class SdkPlatform;
class SdkTools;
class SdkBridgeDevice;
class SdkFlashUnit;

// Entry points of a loaded BLE bridge library.
using BleTaskEntry = int32_t (*)(uint64_t handle, int32_t type, int32_t subtype, int64_t a,
                                 int64_t b, int64_t c, int64_t d);
using BleDecodeEntry = int32_t (*)(uint64_t handle, size_t length, const uint8_t* bytes);
using BleFactoryEntry = void* (*)(uint64_t hostHandle, BleDecodeEntry decode,
                                  BleTaskEntry enqueueCoreTask, BleTaskEntry enqueueRxTxTask,
                                  BleTaskEntry enqueueUiTask, BleTaskEntry executeCoreTask,
                                  BleTaskEntry executeRxTxTask, BleTaskEntry executeUiTask);
using BleWriteEntry = int32_t (*)(void* bridge, size_t length, const uint8_t* bytes);
using BleFreeEntry = void (*)(void* api);
using BleLibraryTaskEntry = int32_t (*)(void* api, int32_t type, int32_t subtype, int64_t a,
                                        int64_t b, int64_t c, int64_t d);
using BleAddProductEntry = int32_t (*)(void* api, int32_t productId, size_t length,
                                       const char* name);
using BleBridgeGetEntry = int32_t (*)(void* bridge, uint32_t propertyId, size_t* size,
                                      uint8_t** data);

// Context flag: units store their items in a DataAccessorBuffer with change reports.
constexpr uint64_t FlagBufferedUnits = 4;

// One SDK instance: owns every long-lived object of the core library by plain pointers.
struct SdkContext {
    SdkLogger* logger = nullptr;
    SdkTarvexModule* module = nullptr;
    SdkRxTxThread* rxTxThread = nullptr;
    SdkRxTxTaskHandler* rxTxTaskHandler = nullptr;
    SdkRxTxConfigHandlerRead* configRead = nullptr;
    SdkRxTxConfigHandlerWrite* configWrite = nullptr;
    SdkRxTxConfigHandlerReceive* configReceive = nullptr;
    SdkRxTxConfigHandlerValidate* configValidate = nullptr;
    SdkRxTxConfigHandlerSend* configSend = nullptr;
    SdkCoreThread* coreThread = nullptr;
    SdkCoreTaskHandler* coreTaskHandler = nullptr;
    SdkUIThread* uiThread = nullptr;
    SdkUITaskHandler* uiTaskHandler = nullptr;
    SdkUIConfigHandler* uiConfigHandler = nullptr;
    SdkPlatform* platform = nullptr;
    SdkTools* tools = nullptr;
    uint64_t flags = 0;

    void* bleApi = nullptr;
    BleFactoryEntry bleFactoryApi = nullptr;
    BleWriteEntry bleWrite = nullptr;
    BleWriteEntry bleWriteAndListen = nullptr;
    BleFreeEntry bleFreeApi = nullptr;
    BleLibraryTaskEntry bleExecuteCoreTask = nullptr;
    BleLibraryTaskEntry bleExecuteRxTxTask = nullptr;
    BleLibraryTaskEntry bleExecuteUiTask = nullptr;
    BleAddProductEntry bleAddProduct = nullptr;
    BleBridgeGetEntry bleBridgeDeviceGet = nullptr;

    std::map<uint64_t, SdkBridgeDevice*> bleBridges;
    std::map<std::wstring, SdkBridgeDevice*> usbBridges;
    std::map<uint8_t, SdkFlashUnit*> unitsById;
    std::map<std::string, int32_t> optionIndexByName;
    std::map<std::string, int32_t> itemIdByName;
    std::map<int32_t, std::string> itemNameById;

    TimingTable timing;
    uint8_t secondGenSeen = 0;
    uint8_t firstGenSeen = 0;
};

} // namespace iotSdk
