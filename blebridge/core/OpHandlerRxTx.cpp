#include "blebridge/core/OpHandlerRxTx.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BleManager.h"
#include "blebridge/core/BridgeDevice.h"
#include "blebridge/core/BridgePauses.h"
#include "blebridge/core/LiveBridges.h"
#include "blebridge/core/OpCodes.h"
#include "blebridge/core/OpTaskInit.h"
#include "blebridge/core/OpTaskInsert.h"
#include "blebridge/core/OpTaskScan.h"
#include "blebridge/core/OpTaskStatus.h"
#include "blebridge/core/OpThreadRxTx.h"
#include "platform/ble/EndLookups.h"

namespace iotBtWindows {

void OpHandlerRxTx::onUnroutedTask(OpTask&) {}

void OpHandlerRxTx::onBridgeFound(OpTaskInsert& task) {
    // Only an object that discovery of this instance made is taken.
    BridgeDevice* bridge = LiveBridges::find(task.data, context);
    if (bridge == nullptr) {
        return;
    }
    auto registered = context->bridges.find(bridge->address);
    if (registered != context->bridges.end()) {
        // The same advertiser again: the first object stays, later ones go. An object the
        // host was ever given stays too, since its bridge record points at it.
        if (registered->second != bridge && !bridge->registered) {
            delete bridge;
        }
        return;
    }
    bridge->registered = true;
    context->bridges.emplace(bridge->address, bridge);
    // The host answers with SetHostId nested in this call.
    context->threadRxTx->execute(
        OpTaskInsert(code(InsertKind::BridgeRegistered), bridge, 0, nullptr));
}

void OpHandlerRxTx::onConnectRequest(OpTaskScan& task) {
    BridgeDevice* owner = task.owner;
    if (owner == nullptr) {
        return;
    }
    BridgePauses::pause(BridgePauses::settle);
    if (context->currentBridge == nullptr) {
        context->bleManager->stopScan();
    } else if (context->currentBridge != owner) {
        context->currentBridge->disconnect();
    }
    context->currentBridge = owner;
    BridgePauses::pause(BridgePauses::settle);
    if (owner->isDeviceReady()) {
        context->threadRxTx->execute(OpTaskScan(code(ScanStep::DeviceReady), nullptr, 0, owner));
    } else {
        owner->connect();
    }
}

void OpHandlerRxTx::onDeviceReady(OpTaskScan& task) {
    BridgeDevice* owner = task.owner;
    if (owner == nullptr) {
        return;
    }
    switch (static_cast<BridgeConnectionState>(owner->state())) {
    case BridgeConnectionState::Connected:
        context->threadRxTx->execute(
            OpTaskScan(code(ScanStep::BridgeConnected), nullptr, 0, owner));
        break;
    case BridgeConnectionState::DeviceReady:
        owner->discoverServices();
        break;
    default:
        break;
    }
}

void OpHandlerRxTx::onRestartScan() {
    BridgePauses::pause(BridgePauses::settle);
    if (context->currentBridge != nullptr) {
        context->currentBridge->disconnect();
    } else {
        context->bleManager->stopScan();
    }
    context->currentBridge = nullptr;
    BridgePauses::pause(BridgePauses::settle);
    // The objects stay: the host's bridge records keep pointing at them.
    context->bridges.clear();
    context->bleManager->startScan();
}

void OpHandlerRxTx::onDisconnect(OpTaskInit& task) {
    BridgeDevice* owner = task.owner;
    if (owner == nullptr) {
        return;
    }
    owner->disconnect();
    if (owner == context->currentBridge) {
        context->currentBridge = nullptr;
    }
}

void OpHandlerRxTx::onRelease() {
    std::vector<BridgeDevice*> bridges;
    for (const auto& [address, bridge] : context->bridges) {
        bridges.push_back(bridge);
    }
    // The current bridge may be one registered before the last restart.
    BridgeDevice* current = context->currentBridge;
    if (current != nullptr && std::find(bridges.begin(), bridges.end(), current) == bridges.end()) {
        bridges.push_back(current);
    }
    for (BridgeDevice* bridge : bridges) {
        // The step the dispatcher runs for Init 14, taken here at once.
        OpTaskInit disconnect(code(InitStep::DisconnectBridge), nullptr, 0, bridge);
        onDisconnect(disconnect);
    }
    context->bleManager->stopScan();
    // What the platform still does on its own for the lookups of the bridges ends too.
    if (&ble::endLookups != nullptr) {
        ble::endLookups();
    }
}

void OpHandlerRxTx::onSetHostId(OpTaskInsert& task) {
    if (task.owner != nullptr) {
        task.owner->hostId = static_cast<int64_t>(reinterpret_cast<intptr_t>(task.data));
    }
}

void OpHandlerRxTx::onDiscoveryDone(OpTaskScan& task) {
    if (task.owner != nullptr) {
        task.owner->finishConnection();
    }
}

void OpHandlerRxTx::onStatusRequest(OpTaskStatus&) {}

int32_t OpHandlerRxTx::write(BridgeDevice* bridge, size_t length, const uint8_t* data) {
    return bridge != nullptr ? bridge->write(length, data) : 0;
}

int32_t OpHandlerRxTx::write(const void*) { return 0; }

int32_t OpHandlerRxTx::writeAndListen(BridgeDevice* bridge, size_t length, const uint8_t* data) {
    return bridge != nullptr ? bridge->writeAndListen(length, data) : 0;
}

} // namespace iotBtWindows
