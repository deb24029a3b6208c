#pragma once

#include <cstddef>
#include <cstdint>

namespace iotBtWindows {

struct BleContext;
class BridgeDevice;
class OpTask;
class OpTaskInit;
class OpTaskInsert;
class OpTaskScan;
class OpTaskStatus;

// The library's side of bridge registration and connection, and the write path's entry. Every
// handler runs on the thread that calls kvIotBle_executeRxTxTask (the host's worker thread);
// tasks it executes on the host nest on that thread.
class OpHandlerRxTx {
public:
    explicit OpHandlerRxTx(BleContext* context) : context(context) {}
    virtual ~OpHandlerRxTx() = default;

    virtual void onUnroutedTask(OpTask& task);
    // Insert 2: registers a new address and tells the host (Insert 3); a duplicate is freed.
    virtual void onBridgeFound(OpTaskInsert& task);
    // Scan 1: makes the owner the current bridge and starts its connection.
    virtual void onConnectRequest(OpTaskScan& task);
    // Scan 2 handed back: discovery of a ready bridge, or Scan 4 for a connected one.
    virtual void onDeviceReady(OpTaskScan& task);
    // Init 11: drops the current bridge and the registry and starts discovery.
    virtual void onRestartScan();
    // Init 14: disconnects the owner.
    virtual void onDisconnect(OpTaskInit& task);
    // The host's release: disconnects every bridge through Init 14, stops discovery and ends
    // what the platform still does for lookups (ble::endLookups).
    virtual void onRelease();
    // Insert 4: the host's record of the owner.
    virtual void onSetHostId(OpTaskInsert& task);
    // Scan 3 handed back: the backend finishes the connection.
    virtual void onDiscoveryDone(OpTaskScan& task);
    virtual void onStatusRequest(OpTaskStatus& task);
    virtual int32_t write(BridgeDevice* bridge, size_t length, const uint8_t* data);
    virtual int32_t write(const void* frame);
    virtual int32_t writeAndListen(BridgeDevice* bridge, size_t length, const uint8_t* data);

    BleContext* context;
};

} // namespace iotBtWindows
