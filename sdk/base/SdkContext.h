#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "sdk/base/TimingTable.h"

namespace iotSdk {

class SdkLogger;
class SdkTarvexModule;
class SdkUnitRadio;
class SdkLinkOwner;
class SdkRxTxThread;
class SdkWorkerLine;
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
class SdkUnitFactory;
class SdkBleLibrary;
class SdkBridgeDevice;
class SdkFlashUnit;

// Context flag: units store their items in a DataAccessorBuffer with change reports.
constexpr uint64_t FlagBufferedUnits = 4;

// One SDK instance: owns every long-lived object of the core library by plain pointers. Every
// layer may include this record for the instance's shared tables; a layer uses an object of a
// higher one only through the narrow interfaces held here (unit radio, link owner, worker line,
// unit factory, platform, host channel), never through the higher layer's own header.
struct SdkContext {
    SdkLogger* logger = nullptr;
    SdkTarvexModule* module = nullptr;
    // The SDK handle the host receives for the module (SdkHandleRegistry).
    uint64_t sdkHandle = 0;
    // The module, as the units and the links see it.
    SdkUnitRadio* unitRadio = nullptr;
    SdkLinkOwner* linkOwner = nullptr;
    SdkRxTxThread* rxTxThread = nullptr;
    // The worker, as the module and the links see it.
    SdkWorkerLine* workerLine = nullptr;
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
    // The tools, as the parser sees them: the maker of unit objects.
    SdkUnitFactory* unitFactory = nullptr;
    uint64_t flags = 0;

    // The BLE bridge library, bound when the BLE link opens.
    SdkBleLibrary* bleLibrary = nullptr;

    std::map<uint64_t, SdkBridgeDevice*> bleBridges;
    std::map<std::wstring, SdkBridgeDevice*> usbBridges;
    std::map<uint8_t, SdkFlashUnit*> unitsById;
    std::map<std::string, int32_t> optionIndexByName;
    std::map<std::string, int32_t> itemIdByName;
    std::map<int32_t, std::string> itemNameById;

    TimingTable timing;
    uint8_t secondGenSeen = 0;
    uint8_t firstGenSeen = 0;

    // Export calls inside this instance now (SdkHandleLease); its release waits for them.
    std::atomic<uint32_t> callsInside{0};
    // Set, under the handle registry's lock, when the release begins: no handle enters after.
    bool retired = false;

    bool hasFlags(uint64_t bits) const { return (flags & bits) == bits; }
};

} // namespace iotSdk
