#pragma once

#include <cstdint>
#include <memory>

#include "platform/ble/AsyncOperation.h"
#include "platform/ble/BleTypes.h"
#include "platform/ble/DeviceInformation.h"
#include "platform/ble/GattDeviceService.h"

namespace iotBtWindows::ble {

class BluetoothLEDevice;
using BluetoothLEDevicePtr = std::shared_ptr<BluetoothLEDevice>;

// An opened Bluetooth LE device.
class KV_BLE_PLATFORM_API BluetoothLEDevice {
public:
    virtual ~BluetoothLEDevice() = default;

    virtual uint64_t bluetoothAddress() const = 0;
    virtual DeviceInformationPtr deviceInformation() const = 0;
    // The device's GATT services, looked up on the device (Uncached) or from the cache.
    virtual AsyncOperationPtr<GattDeviceServicesResult> getGattServicesAsync(
        BluetoothCacheMode cacheMode) = 0;

    // Opens the device with the Bluetooth address; null when the platform knows none.
    static AsyncOperationPtr<BluetoothLEDevicePtr> fromBluetoothAddressAsync(uint64_t address);
};

} // namespace iotBtWindows::ble
