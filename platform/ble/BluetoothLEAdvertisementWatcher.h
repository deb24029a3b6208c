#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ble/BleTypes.h"

namespace iotBtWindows::ble {

// One data section of an advertisement: its type byte (0x09 Complete Local Name, ...) and data.
struct BluetoothLEAdvertisementDataSection {
    uint8_t dataType = 0;
    Buffer data;
};

// The payload of one advertisement.
struct BluetoothLEAdvertisement {
    std::vector<BluetoothLEAdvertisementDataSection> dataSections;

    // The sections of one type, in the order received.
    std::vector<BluetoothLEAdvertisementDataSection> getSectionsByType(uint8_t type) const {
        std::vector<BluetoothLEAdvertisementDataSection> sections;
        for (const auto& section : dataSections) {
            if (section.dataType == type) {
                sections.push_back(section);
            }
        }
        return sections;
    }
};

struct BluetoothLEAdvertisementReceivedEventArgs {
    uint64_t bluetoothAddress = 0;
    BluetoothLEAdvertisement advertisement;
};

// Why a watcher stopped: 0 when stopped by its owner, else the platform's error code.
struct BluetoothLEAdvertisementWatcherStoppedEventArgs {
    int32_t error = 0;
};

class BluetoothLEAdvertisementWatcher;

using AdvertisementReceivedHandler =
    std::function<void(BluetoothLEAdvertisementWatcher& sender,
                       const BluetoothLEAdvertisementReceivedEventArgs& args)>;
using AdvertisementWatcherStoppedHandler =
    std::function<void(BluetoothLEAdvertisementWatcher& sender,
                       const BluetoothLEAdvertisementWatcherStoppedEventArgs& args)>;

// Listens to the advertisements around, with the platform's default settings (no filters,
// default scanning mode). Received events arrive on threads of the layer while it runs.
class KV_BLE_PLATFORM_API BluetoothLEAdvertisementWatcher {
public:
    virtual ~BluetoothLEAdvertisementWatcher() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual EventToken addReceived(AdvertisementReceivedHandler handler) = 0;
    virtual void removeReceived(EventToken token) = 0;
    // Raised when the watcher stops, whether by stop() or by the platform.
    virtual EventToken addStopped(AdvertisementWatcherStoppedHandler handler) = 0;
    virtual void removeStopped(EventToken token) = 0;

    // A new, stopped watcher.
    static std::shared_ptr<BluetoothLEAdvertisementWatcher> create();
};

using BluetoothLEAdvertisementWatcherPtr = std::shared_ptr<BluetoothLEAdvertisementWatcher>;

} // namespace iotBtWindows::ble
