#pragma once

#include "platform/ble/DeviceInformation.h"
#include "platform/ble/DeviceWatcher.h"

namespace iotBtWindows {

struct BleContext;

// The target of the device watcher's events: every device that offers the bridge service and
// whose name starts with a product's name becomes a bridge object, one per matching product.
class BleDelegateWindows8 {
public:
    explicit BleDelegateWindows8(BleContext* context) : context(context) {}

    BleDelegateWindows8(const BleDelegateWindows8&) = delete;
    BleDelegateWindows8& operator=(const BleDelegateWindows8&) = delete;

    // Runs on a platform thread.
    void onDeviceAdded(ble::DeviceWatcher& sender, const ble::DeviceInformationPtr& device);
    void onDeviceRemoved(ble::DeviceWatcher& sender, const ble::DeviceInformationUpdate& update);
    void onDeviceUpdated(ble::DeviceWatcher& sender, const ble::DeviceInformationUpdate& update);
    void onEnumerationCompleted(ble::DeviceWatcher& sender);
    void onWatcherStopped(ble::DeviceWatcher& sender);

    // The Bluetooth address in a device interface id: the hexadecimal digits between an
    // underscore and a hash sign, last two digits the least significant byte; 0 when the id
    // holds none.
    static uint64_t addressFromId(const std::wstring& id);

    BleContext* const context;
};

} // namespace iotBtWindows
