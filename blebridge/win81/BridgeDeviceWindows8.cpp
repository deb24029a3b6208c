#include "blebridge/win81/BridgeDeviceWindows8.h"

#include <string>
#include <utility>

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BridgeService.h"
#include "blebridge/core/OpCodes.h"
#include "blebridge/core/OpTaskScan.h"
#include "blebridge/core/OpThreadRxTx.h"
#include "blebridge/win81/UtilWindows8.h"

namespace iotBtWindows {

namespace {

bool inState(const BridgeDevice& bridge, BridgeConnectionState state) {
    return bridge.state() == static_cast<int32_t>(state);
}

// The service's characteristics with the UUID of the text; the last one found, or null.
ble::GattCharacteristicPtr characteristicOf(ble::GattDeviceService& service, const char* text) {
    int32_t status = 0;
    const ble::Guid uuid = UtilWindows8::parseUuid(text, &status);
    if (status != 0) {
        return nullptr;
    }
    ble::GattCharacteristicPtr found;
    for (const ble::GattCharacteristicPtr& candidate : service.getCharacteristics(uuid)) {
        if (candidate != nullptr && candidate->uuid() == uuid) {
            found = candidate;
        }
    }
    return found;
}

} // namespace

BridgeDeviceWindows8::~BridgeDeviceWindows8() = default;

void BridgeDeviceWindows8::setDeviceInformation(ble::DeviceInformationPtr record) {
    deviceInformation = std::move(record);
}

bool BridgeDeviceWindows8::isDeviceReady() { return BridgeDevice::isDeviceReady(); }

void BridgeDeviceWindows8::connect() {
    if (!inState(*this, BridgeConnectionState::DeviceReady) &&
        !inState(*this, BridgeConnectionState::Connected)) {
        return; // being discovered, or inside a disconnect
    }
    disconnect();
    context->threadRxTx->enqueue(OpTaskScan(code(ScanStep::DeviceReady), nullptr, 0, this));
}

void BridgeDeviceWindows8::discoverServices() {
    delegate->reset();
    delegate->releaseService();
    setState(BridgeConnectionState::Discovering);
    try {
        if (deviceInformation != nullptr) {
            auto operation = ble::GattDeviceService::fromIdAsync(deviceInformation->id());
            operation->then([this](ble::AsyncOperation<ble::GattDeviceServicePtr>& completed) {
                onServiceOpened(completed);
            });
            operation->wait();
        }
    } catch (...) {
        // A failed lookup leaves the state to the check below.
    }
    if (!inState(*this, BridgeConnectionState::Connected)) {
        disconnect();
    }
}

void BridgeDeviceWindows8::onServiceOpened(
    ble::AsyncOperation<ble::GattDeviceServicePtr>& operation) {
    try {
        ble::GattDeviceServicePtr service = operation.getResults();
        if (service == nullptr || !(service->uuid() == BridgeService::service)) {
            return;
        }
        delegate->setService(service);
        if (ble::GattCharacteristicPtr write =
                characteristicOf(*service, BridgeService::writeCharacteristicText)) {
            delegate->setWriteCharacteristic(std::move(write));
        }
        if (ble::GattCharacteristicPtr notify =
                characteristicOf(*service, BridgeService::notifyCharacteristicText)) {
            delegate->setNotifyCharacteristic(std::move(notify));
        }
        ble::GattCharacteristicPtr notify = delegate->notifyCharacteristic();
        if (delegate->writeCharacteristic() == nullptr || notify == nullptr) {
            return;
        }
        auto enabling = notify->writeClientCharacteristicConfigurationDescriptorAsync(
            ble::GattClientCharacteristicConfigurationDescriptorValue::Notify);
        enabling->then([this](ble::AsyncOperation<ble::GattCommunicationStatus>& completed) {
            onNotifyEnabled(completed);
        });
        enabling->wait();
    } catch (...) {
        // Discovery ends without Connected; the waiting thread disconnects.
    }
}

void BridgeDeviceWindows8::onNotifyEnabled(
    ble::AsyncOperation<ble::GattCommunicationStatus>& operation) {
    try {
        if (operation.getResults() != ble::GattCommunicationStatus::Success) {
            return; // stays Discovering until the end of discovery
        }
    } catch (...) {
        setState(BridgeConnectionState::DeviceReady);
        return;
    }
    setState(BridgeConnectionState::Connected);
    delegate->subscribe();
    context->threadRxTx->enqueue(OpTaskScan(code(ScanStep::BridgeConnected), nullptr, 0, this));
}

void BridgeDeviceWindows8::onNotifyDisabled(
    ble::AsyncOperation<ble::GattCommunicationStatus>& operation) {
    try {
        operation.getResults();
    } catch (...) {
        // The bridge may be gone already.
    }
}

void BridgeDeviceWindows8::finishConnection() {
    // Discovery subscribes and reports Connected itself; DiscoveryDone never comes back.
}

void BridgeDeviceWindows8::disconnect() {
    delegate->unsubscribe();
    if (ble::GattCharacteristicPtr notify = delegate->notifyCharacteristic()) {
        try {
            auto disabling = notify->writeClientCharacteristicConfigurationDescriptorAsync(
                ble::GattClientCharacteristicConfigurationDescriptorValue::None);
            disabling->then(&BridgeDeviceWindows8::onNotifyDisabled);
            disabling->wait();
        } catch (...) {
        }
    }
    delegate->reset();
    delegate->releaseService();
    setState(BridgeConnectionState::DeviceReady);
}

} // namespace iotBtWindows
