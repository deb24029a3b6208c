#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "korvane/kvIotBle.h"

namespace iotBtWindows {

class Util;
class Platform;
class BleManager;
class BridgeDevice;
class OpThreadRxTx;
class NotificationSink;
class OpDispatcherCore;
class OpDispatcherRxTx;
class OpDispatcherUi;
class OpHandlerRxTx;

// The host's callbacks as this library stores them.
using BleTaskCallback = KvIotBleTaskCallback;
using BleDecodeCallback = KvIotBleDecodeCallback;

// One library instance, built by kvIotBle_factoryApi and never freed. Every object of the
// instance points at it.
struct BleContext {
    Util* util = nullptr;
    void* hostContext = nullptr;
    BleTaskCallback enqueueCoreTask = nullptr;
    BleTaskCallback enqueueRxTxTask = nullptr;
    BleTaskCallback enqueueUiTask = nullptr;
    BleTaskCallback executeCoreTask = nullptr;
    BleTaskCallback executeRxTxTask = nullptr;
    BleTaskCallback executeUiTask = nullptr;
    BleDecodeCallback decode = nullptr;
    Platform* platform = nullptr;
    // The API handle given to the host.
    BleManager* bleManager = nullptr;
    // The bridge being connected or connected; used only inside tasks, on the host's worker.
    BridgeDevice* currentBridge = nullptr;
    OpThreadRxTx* threadRxTx = nullptr;
    // The same forwarder, as the bridges' delegates reach it.
    NotificationSink* notifications = nullptr;
    OpDispatcherCore* dispatcherCore = nullptr;
    OpDispatcherRxTx* dispatcherRxTx = nullptr;
    OpDispatcherUi* dispatcherUi = nullptr;
    OpHandlerRxTx* handlerRxTx = nullptr;
    // Registered bridges by Bluetooth address; used only inside tasks, on the host's worker.
    std::map<uint64_t, BridgeDevice*> bridges;
    // Advertised-name prefixes by product id; complete before discovery starts, then only read.
    std::map<int32_t, std::string> products;
    // Set when the host releases the instance (kvIotBle_freeApi): nothing is called back after.
    std::atomic<bool> released{false};
};

} // namespace iotBtWindows
