/*
 * Builds a GATT connection as a chain of asynchronous operations, where each completion starts the
 * next: device, services, characteristics, then the descriptor write that enables notifications.
 * The connection state records how far the chain got, and queued scan tasks tell the host when to
 * hand the next step back. The delegate holds the service and its characteristics, while the
 * opened device is kept under the mutex because completions run on other threads.
 */
#include "TestBridgeDevice.h"

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BridgeService.h"
#include "blebridge/core/OpCodes.h"
#include "blebridge/core/OpTaskScan.h"
#include "blebridge/core/OpThreadRxTx.h"

namespace bleTest {

using namespace iotBtWindows;

void TestBridgeDevice::send(ScanStep step) {
    context->threadRxTx->enqueue(OpTaskScan(code(step), nullptr, 0, this));
}

void TestBridgeDevice::connect() {
    // Connected is let through for a reconnection, which closes the old connection first. In the
    // other states an attempt is under way or waits for the host, so a second request is dropped.
    const auto current = static_cast<BridgeConnectionState>(state());
    if (current != BridgeConnectionState::Idle && current != BridgeConnectionState::Connected) {
        return;
    }
    disconnect();
    try {
        auto operation = ble::BluetoothLEDevice::fromBluetoothAddressAsync(address);
        operation->then([this](auto& completed) { onDeviceOpened(completed); });
        // The state check below reads what onDeviceOpened set, so the completion has to run before
        // it.
        operation->wait();
    } catch (...) {
    }
    if (state() != static_cast<int32_t>(BridgeConnectionState::DeviceReady)) {
        disconnect();
    }
}

void TestBridgeDevice::onDeviceOpened(ble::AsyncOperation<ble::BluetoothLEDevicePtr>& op) {
    try {
        ble::BluetoothLEDevicePtr opened = op.getResults();
        {
            std::lock_guard<std::mutex> lock(mutex);
            device = opened;
        }
        if (opened != nullptr) {
            setState(BridgeConnectionState::DeviceReady);
            send(ScanStep::DeviceReady);
        }
    } catch (...) {
        setState(BridgeConnectionState::Idle);
    }
}

void TestBridgeDevice::discoverServices() {
    // onCharacteristics judges success by what the delegate holds, so nothing from an earlier
    // discovery may remain there.
    delegate->reset();
    delegate->releaseService();
    setState(BridgeConnectionState::Discovering);
    ble::BluetoothLEDevicePtr opened;
    {
        // The copy keeps the device alive for the call below without holding the mutex during it.
        std::lock_guard<std::mutex> lock(mutex);
        opened = device;
    }
    if (opened == nullptr) {
        fail();
        return;
    }
    try {
        auto operation = opened->getGattServicesAsync(ble::BluetoothCacheMode::Uncached);
        // There is no wait here: the caller gets control back while the lookup runs and learns the
        // outcome from DiscoveryDone.
        operation->then([this](auto& completed) { onServices(completed); });
    } catch (...) {
        fail();
    }
}

void TestBridgeDevice::onServices(ble::AsyncOperation<ble::GattDeviceServicesResult>& op) {
    try {
        ble::GattDeviceServicesResult result = op.getResults();
        ble::GattDeviceServicePtr service;
        for (const auto& candidate : result.services) {
            if (candidate->uuid() == BridgeService::service) {
                service = candidate;
                break;
            }
        }
        if (result.status != ble::GattCommunicationStatus::Success || service == nullptr) {
            fail();
            return;
        }
        delegate->setService(service);
        auto operation = service->getCharacteristicsAsync(ble::BluetoothCacheMode::Uncached);
        operation->then([this](auto& completed) { onCharacteristics(completed); });
        // Waiting inside the completion nests the later steps in this one, so its return marks the
        // end of the whole chain.
        operation->wait();
    } catch (...) {
        fail();
    }
}

void TestBridgeDevice::onCharacteristics(ble::AsyncOperation<ble::GattCharacteristicsResult>& op) {
    try {
        ble::GattCharacteristicsResult result = op.getResults();
        for (const auto& characteristic : result.characteristics) {
            if (characteristic->uuid() == BridgeService::writeCharacteristic) {
                delegate->setWriteCharacteristic(characteristic);
            } else if (characteristic->uuid() == BridgeService::notifyCharacteristic) {
                delegate->setNotifyCharacteristic(characteristic);
            }
        }
        ble::GattCharacteristicPtr notify = delegate->notifyCharacteristic();
        if (delegate->writeCharacteristic() == nullptr || notify == nullptr) {
            fail();
            return;
        }
        auto operation = notify->writeClientCharacteristicConfigurationDescriptorAsync(
            ble::GattClientCharacteristicConfigurationDescriptorValue::Notify);
        operation->then([this](auto& completed) { onNotifyEnabled(completed); });
        operation->wait();
    } catch (...) {
        fail();
    }
}

void TestBridgeDevice::onNotifyEnabled(ble::AsyncOperation<ble::GattCommunicationStatus>& op) {
    bool enabled = false;
    try {
        // An error thrown here leaves enabled false and so takes the same path as a bad status.
        enabled = op.getResults() == ble::GattCommunicationStatus::Success;
    } catch (...) {
    }
    if (!enabled) {
        fail();
        return;
    }
    // The state is set before the task is queued, because finishConnection looks for NotifyEnabled
    // once the host hands the task back.
    setState(BridgeConnectionState::NotifyEnabled);
    send(ScanStep::DiscoveryDone);
}

// Sends DiscoveryDone on failure too, so the host still hands it back and finishConnection can
// move the bridge from Failed to Idle. Failed is set after the cleanup, which leaves the state
// alone.
void TestBridgeDevice::fail() {
    disconnect();
    setState(BridgeConnectionState::Failed);
    send(ScanStep::DiscoveryDone);
}

void TestBridgeDevice::finishConnection() {
    if (state() == static_cast<int32_t>(BridgeConnectionState::NotifyEnabled)) {
        delegate->subscribe();
        setState(BridgeConnectionState::Connected);
        send(ScanStep::BridgeConnected);
    } else {
        setState(BridgeConnectionState::Idle);
    }
}

// Closes in the reverse order of connecting: handler off, notifications off on the device, then
// the objects released. The descriptor write needs the characteristic, so it precedes the reset.
// Its errors are swallowed, since a device that no longer answers must still be let go.
void TestBridgeDevice::disconnect() {
    delegate->unsubscribe();
    if (ble::GattCharacteristicPtr notify = delegate->notifyCharacteristic()) {
        try {
            auto operation = notify->writeClientCharacteristicConfigurationDescriptorAsync(
                ble::GattClientCharacteristicConfigurationDescriptorValue::None);
            operation->then([](auto& completed) {
                try {
                    completed.getResults();
                } catch (...) {
                }
            });
            operation->wait();
        } catch (...) {
        }
    }
    delegate->reset();
    delegate->releaseService();
    // Locked only after the wait above, so no completion has to wait for a mutex held here.
    std::lock_guard<std::mutex> lock(mutex);
    device = nullptr;
}

} // namespace bleTest
