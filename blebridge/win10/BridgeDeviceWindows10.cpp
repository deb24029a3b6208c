#include "blebridge/win10/BridgeDeviceWindows10.h"

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BridgeService.h"
#include "blebridge/core/OpTaskScan.h"
#include "blebridge/core/OpThreadRxTx.h"

namespace iotBtWindows {

BridgeDeviceWindows10::BridgeDeviceWindows10(BleContext* context) : BridgeDevice(context) {}

BridgeDeviceWindows10::~BridgeDeviceWindows10() = default;

ble::BluetoothLEDevicePtr BridgeDeviceWindows10::openedDevice() const {
    std::lock_guard<std::mutex> lock(mutex);
    return device;
}

void BridgeDeviceWindows10::send(ScanStep step) {
    context->threadRxTx->enqueue(OpTaskScan(code(step), nullptr, 0, this));
}

template <typename Step>
bool BridgeDeviceWindows10::apply(Generation stepGeneration, Step step) {
    std::lock_guard<std::mutex> lock(mutex);
    if (stepGeneration != generation) {
        return false;
    }
    step();
    return true;
}

void BridgeDeviceWindows10::connect() {
    const auto current = static_cast<BridgeConnectionState>(state());
    if (current != BridgeConnectionState::Idle && current != BridgeConnectionState::Connected) {
        return; // being opened or discovered, or waiting for the host
    }
    disconnect();
    Generation opening = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        opening = generation;
    }
    try {
        auto operation = ble::BluetoothLEDevice::fromBluetoothAddressAsync(address);
        operation->then([this, opening](ble::AsyncOperation<ble::BluetoothLEDevicePtr>& done) {
            onDeviceOpened(opening, done);
        });
        operation->wait();
    } catch (...) {
        // A lookup that fails leaves the bridge closed, as one that finds nothing.
    }
    if (state() != static_cast<int32_t>(BridgeConnectionState::DeviceReady)) {
        disconnect();
    }
}

void BridgeDeviceWindows10::onDeviceOpened(
    Generation opening, ble::AsyncOperation<ble::BluetoothLEDevicePtr>& operation) {
    std::lock_guard<std::mutex> lock(mutex);
    if (opening != generation) {
        return;
    }
    try {
        device = operation.getResults();
        if (device != nullptr) {
            deviceInformation = device->deviceInformation();
            setState(BridgeConnectionState::DeviceReady);
            send(ScanStep::DeviceReady);
        }
    } catch (...) {
        setState(BridgeConnectionState::Idle);
    }
}

void BridgeDeviceWindows10::discoverServices() {
    delegate->reset();
    delegate->releaseService();
    Generation discovery = 0;
    ble::BluetoothLEDevicePtr opened;
    {
        std::lock_guard<std::mutex> lock(mutex);
        discovery = ++generation;
        setState(BridgeConnectionState::Discovering);
        opened = device;
    }
    try {
        if (opened == nullptr) {
            fail(discovery);
            return;
        }
        auto operation = opened->getGattServicesAsync(ble::BluetoothCacheMode::Uncached);
        operation->then(
            [this, discovery](ble::AsyncOperation<ble::GattDeviceServicesResult>& done) {
                onServicesResult(discovery, done);
            });
    } catch (...) {
        fail(discovery);
    }
}

void BridgeDeviceWindows10::onServicesResult(
    Generation discovery, ble::AsyncOperation<ble::GattDeviceServicesResult>& operation) {
    try {
        const ble::GattDeviceServicesResult result = operation.getResults();
        if (result.status != ble::GattCommunicationStatus::Success) {
            fail(discovery);
            return;
        }
        ble::GattDeviceServicePtr service;
        for (const auto& candidate : result.services) {
            if (candidate != nullptr && candidate->uuid() == BridgeService::service) {
                service = candidate;
                break;
            }
        }
        if (service == nullptr) {
            fail(discovery);
            return;
        }
        if (!apply(discovery, [&] { delegate->setService(service); })) {
            return;
        }
        auto next = service->getCharacteristicsAsync(ble::BluetoothCacheMode::Uncached);
        next->then([this, discovery](ble::AsyncOperation<ble::GattCharacteristicsResult>& done) {
            onCharacteristicsResult(discovery, done);
        });
        // A failure in the characteristics step is handled there; this one goes on quietly.
        next->wait();
    } catch (...) {
        fail(discovery);
    }
}

void BridgeDeviceWindows10::onCharacteristicsResult(
    Generation discovery, ble::AsyncOperation<ble::GattCharacteristicsResult>& operation) {
    try {
        const ble::GattCharacteristicsResult result = operation.getResults();
        if (result.status != ble::GattCommunicationStatus::Success) {
            fail(discovery);
            return;
        }
        // A later characteristic with the same UUID replaces an earlier one.
        ble::GattCharacteristicPtr write;
        ble::GattCharacteristicPtr notify;
        for (const auto& characteristic : result.characteristics) {
            if (characteristic == nullptr) {
                continue;
            }
            const ble::Guid uuid = characteristic->uuid();
            if (uuid == BridgeService::writeCharacteristic) {
                write = characteristic;
            } else if (uuid == BridgeService::notifyCharacteristic) {
                notify = characteristic;
            }
        }
        const bool current = apply(discovery, [&] {
            if (write != nullptr) {
                delegate->setWriteCharacteristic(write);
            }
            if (notify != nullptr) {
                delegate->setNotifyCharacteristic(notify);
            }
        });
        if (!current) {
            return;
        }
        if (write == nullptr || notify == nullptr) {
            fail(discovery);
            return;
        }
        auto next = notify->writeClientCharacteristicConfigurationDescriptorAsync(
            ble::GattClientCharacteristicConfigurationDescriptorValue::Notify);
        next->then([this, discovery](ble::AsyncOperation<ble::GattCommunicationStatus>& done) {
            onNotifyEnabled(discovery, done);
        });
        next->wait();
    } catch (...) {
        fail(discovery);
    }
}

void BridgeDeviceWindows10::onNotifyEnabled(
    Generation discovery, ble::AsyncOperation<ble::GattCommunicationStatus>& operation) {
    bool enabled = false;
    try {
        enabled = operation.getResults() == ble::GattCommunicationStatus::Success;
    } catch (...) {
        enabled = false;
    }
    if (!enabled) {
        fail(discovery);
        return;
    }
    apply(discovery, [&] {
        setState(BridgeConnectionState::NotifyEnabled);
        send(ScanStep::DiscoveryDone);
    });
}

void BridgeDeviceWindows10::fail(Generation discovery) {
    std::lock_guard<std::mutex> lock(mutex);
    if (discovery != generation) {
        return;
    }
    // Superseded by its own failure: the completions still waiting up the chain do nothing.
    ++generation;
    releaseLocked();
    setState(BridgeConnectionState::Failed);
    send(ScanStep::DiscoveryDone);
}

void BridgeDeviceWindows10::finishConnection() {
    std::lock_guard<std::mutex> lock(mutex);
    if (state() == static_cast<int32_t>(BridgeConnectionState::NotifyEnabled)) {
        delegate->subscribe();
        setState(BridgeConnectionState::Connected);
        send(ScanStep::BridgeConnected);
    } else {
        setState(BridgeConnectionState::Idle);
    }
}

void BridgeDeviceWindows10::disconnect() {
    std::lock_guard<std::mutex> lock(mutex);
    ++generation;
    releaseLocked();
}

void BridgeDeviceWindows10::releaseLocked() {
    delegate->unsubscribe();
    if (ble::GattCharacteristicPtr notify = delegate->notifyCharacteristic()) {
        try {
            auto operation = notify->writeClientCharacteristicConfigurationDescriptorAsync(
                ble::GattClientCharacteristicConfigurationDescriptorValue::None);
            operation->then(&BridgeDeviceWindows10::onNotifyDisabled);
            operation->wait();
        } catch (...) {
            // The bridge may be gone already.
        }
    }
    delegate->reset();
    delegate->releaseService();
    device = nullptr;
}

void BridgeDeviceWindows10::onNotifyDisabled(
    ble::AsyncOperation<ble::GattCommunicationStatus>& operation) {
    try {
        operation.getResults();
    } catch (...) {
    }
}

} // namespace iotBtWindows
