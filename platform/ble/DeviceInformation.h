#pragma once

#include <memory>
#include <string>

#include "platform/ble/BleTypes.h"

namespace iotBtWindows::ble {

class DeviceWatcher;

// The platform's record of one device (interface).
class KV_BLE_PLATFORM_API DeviceInformation {
public:
    virtual ~DeviceInformation() = default;

    // Display name.
    virtual std::wstring name() const = 0;
    // Device interface id.
    virtual std::wstring id() const = 0;

    // A new, stopped watcher over the devices that match the selector.
    static std::shared_ptr<DeviceWatcher> createWatcher(const std::wstring& selector);
};

using DeviceInformationPtr = std::shared_ptr<DeviceInformation>;

// What changed about a device already reported; only its id is carried.
struct DeviceInformationUpdate {
    std::wstring id;
};

} // namespace iotBtWindows::ble
