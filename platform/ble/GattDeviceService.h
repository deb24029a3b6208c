#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ble/AsyncOperation.h"
#include "platform/ble/BleTypes.h"
#include "platform/ble/GattCharacteristic.h"

namespace iotBtWindows::ble {

// The characteristics of a service, as one lookup found them.
struct GattCharacteristicsResult {
    GattCommunicationStatus status = GattCommunicationStatus::Unreachable;
    std::vector<GattCharacteristicPtr> characteristics;
};

class GattDeviceService;
using GattDeviceServicePtr = std::shared_ptr<GattDeviceService>;

// One GATT service of a device.
class KV_BLE_PLATFORM_API GattDeviceService {
public:
    virtual ~GattDeviceService() = default;

    virtual Guid uuid() const = 0;
    // The service's characteristics, looked up on the device (Uncached) or from the cache.
    virtual AsyncOperationPtr<GattCharacteristicsResult> getCharacteristicsAsync(
        BluetoothCacheMode cacheMode) = 0;
    // The service's characteristics with the given UUID, at once.
    virtual std::vector<GattCharacteristicPtr> getCharacteristics(
        const Guid& characteristicUuid) = 0;

    // Opens the service of a device interface id (DeviceInformation::id of a device found by
    // a watcher on a service selector); null when there is none.
    static AsyncOperationPtr<GattDeviceServicePtr> fromIdAsync(const std::wstring& deviceId);
    // A selector (query text) for devices that offer the service.
    static std::wstring getDeviceSelectorFromUuid(const Guid& serviceUuid);
};

// The services of a device, as one lookup found them.
struct GattDeviceServicesResult {
    GattCommunicationStatus status = GattCommunicationStatus::Unreachable;
    std::vector<GattDeviceServicePtr> services;
};

} // namespace iotBtWindows::ble
