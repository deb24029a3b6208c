#pragma once

#include "blebridge/core/BridgeDevice.h"
#include "platform/ble/GattDeviceService.h"

namespace iotBtWindows {

// A bridge found by the device watcher. Its device record is enough to open the bridge
// service: connecting makes no platform call, and service discovery runs to its end while the
// calling (host worker) thread waits. Its resting state is DeviceReady; every failure falls
// back to it without a report.
class BridgeDeviceWindows8 : public BridgeDevice {
public:
    using BridgeDevice::BridgeDevice;
    ~BridgeDeviceWindows8() override;

    void disconnect() override;
    void connect() override;
    void discoverServices() override;
    void finishConnection() override;
    bool isDeviceReady() override;

    // Set by discovery before the bridge is reported.
    void setDeviceInformation(ble::DeviceInformationPtr record);

private:
    // Completions, on platform threads.
    void onServiceOpened(ble::AsyncOperation<ble::GattDeviceServicePtr>& operation);
    void onNotifyEnabled(ble::AsyncOperation<ble::GattCommunicationStatus>& operation);
    static void onNotifyDisabled(ble::AsyncOperation<ble::GattCommunicationStatus>& operation);
};

} // namespace iotBtWindows
