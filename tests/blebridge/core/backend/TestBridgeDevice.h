#pragma once

#include <mutex>

#include "blebridge/core/BridgeDevice.h"
#include "blebridge/core/OpCodes.h"
#include "platform/ble/BluetoothLEDevice.h"

namespace bleTest {

// Opens the device by address, discovers the bridge service uncached on the layer's threads
// (DiscoveryDone when notifications are enabled, or on failure), and subscribes when the host
// hands DiscoveryDone back.
class TestBridgeDevice : public iotBtWindows::BridgeDevice {
public:
    using BridgeDevice::BridgeDevice;

    void disconnect() override;
    void connect() override;
    void discoverServices() override;
    void finishConnection() override;

private:
    void onDeviceOpened(
        iotBtWindows::ble::AsyncOperation<iotBtWindows::ble::BluetoothLEDevicePtr>& op);
    void onServices(
        iotBtWindows::ble::AsyncOperation<iotBtWindows::ble::GattDeviceServicesResult>& op);
    void onCharacteristics(
        iotBtWindows::ble::AsyncOperation<iotBtWindows::ble::GattCharacteristicsResult>& op);
    void onNotifyEnabled(
        iotBtWindows::ble::AsyncOperation<iotBtWindows::ble::GattCommunicationStatus>& op);
    void fail();
    void send(iotBtWindows::ScanStep step);

    std::mutex mutex;
    iotBtWindows::ble::BluetoothLEDevicePtr device;
};

} // namespace bleTest
