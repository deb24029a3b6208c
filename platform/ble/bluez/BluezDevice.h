#pragma once

#include <memory>
#include <string>

#include "platform/ble/BluetoothLEDevice.h"
#include "platform/ble/bluez/BluezLink.h"

namespace iotBtWindows::ble::bluez {

// An org.bluez.Device1 object that the layer has connected, with its services resolved; it
// keeps the link wanted while it lives. Its services are the GattService1 objects whose Device
// is this one, looked up again (GetManagedObjects) on every call.
class BluezDevice : public BluetoothLEDevice {
public:
    BluezDevice(uint64_t address, std::string path, std::shared_ptr<BluezLink> link,
                DeviceInformationPtr information);

    uint64_t bluetoothAddress() const override { return address; }
    DeviceInformationPtr deviceInformation() const override { return information; }
    AsyncOperationPtr<GattDeviceServicesResult> getGattServicesAsync(
        BluetoothCacheMode cacheMode) override;

private:
    const uint64_t address;
    const std::string path;
    const std::shared_ptr<BluezLink> link;
    const DeviceInformationPtr information;
};

} // namespace iotBtWindows::ble::bluez
