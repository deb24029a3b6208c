#pragma once

#include <cstdint>
#include <memory>

#include "platform/ble/BluetoothLEAdvertisementWatcher.h"

namespace iotBtWindows {

struct BleContext;

// Holds the advertisement watcher and is the target of its events: each advertisement whose
// Complete Local Name starts with a registered product name becomes a new bridge object,
// reported to the host with BridgeFound.
class BleDelegateWindows10 : public std::enable_shared_from_this<BleDelegateWindows10> {
public:
    static constexpr const char* runtimeClassName = "iotBtWindows.BleDelegateWindows10";

    // The watcher is made here, stopped, with the platform's default settings.
    explicit BleDelegateWindows10(BleContext* context);
    // Removes both handlers; the watcher is released without being stopped.
    ~BleDelegateWindows10();

    BleDelegateWindows10(const BleDelegateWindows10&) = delete;
    BleDelegateWindows10& operator=(const BleDelegateWindows10&) = delete;

    // Registers both handlers and starts the watcher. Called only while not scanning.
    void start();
    // Stops the watcher and removes both handlers; nothing when not scanning.
    void stop();

    // One advertisement, on a platform thread.
    void onAdvertisementReceived(ble::BluetoothLEAdvertisementWatcher& sender,
                                 const ble::BluetoothLEAdvertisementReceivedEventArgs& args);
    // A stop, whoever caused it: discovery stays stopped until the next restart.
    void onWatcherStopped(ble::BluetoothLEAdvertisementWatcher& sender,
                          const ble::BluetoothLEAdvertisementWatcherStoppedEventArgs& args);

    BleContext* const context;
    // 1 while the watcher runs with both handlers registered; used on the host's worker only.
    uint8_t scanning = 0;
    ble::BluetoothLEAdvertisementWatcherPtr watcher;
    ble::EventToken receivedToken;
    ble::EventToken stoppedToken;

private:
    // Advertisement data type of a Complete Local Name.
    static constexpr uint8_t kCompleteLocalName = 0x09;
};

} // namespace iotBtWindows
