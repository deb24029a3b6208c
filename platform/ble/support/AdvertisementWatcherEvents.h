#pragma once

// Building blocks for implementations of the platform layer: an advertisement watcher's two
// events, for an implementation to raise; start and stop are its own.

#include <memory>
#include <utility>

#include "platform/ble/BluetoothLEAdvertisementWatcher.h"
#include "platform/ble/support/EventSource.h"
#include "platform/ble/support/PlatformThreads.h"

namespace iotBtWindows::ble::support {

class AdvertisementWatcherEvents : public BluetoothLEAdvertisementWatcher,
                                   public std::enable_shared_from_this<AdvertisementWatcherEvents> {
public:
    EventToken addReceived(AdvertisementReceivedHandler handler) override {
        return received.add(std::move(handler));
    }
    void removeReceived(EventToken token) override { received.remove(token); }
    EventToken addStopped(AdvertisementWatcherStoppedHandler handler) override {
        return stopped.add(std::move(handler));
    }
    void removeStopped(EventToken token) override { stopped.remove(token); }

    // Raises Stopped (stopped by its owner) on a thread of the layer; the watcher stays alive
    // until the handlers have run.
    void raiseStopped(PlatformThreads& threads) {
        auto self = shared_from_this();
        threads.post([self] {
            self->stopped.raise(*self, BluetoothLEAdvertisementWatcherStoppedEventArgs{});
        });
    }

    EventSource<AdvertisementReceivedHandler> received;
    EventSource<AdvertisementWatcherStoppedHandler> stopped;
};

} // namespace iotBtWindows::ble::support
