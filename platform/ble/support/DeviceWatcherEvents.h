#pragma once

// Building blocks for implementations of the platform layer: a device watcher's five events,
// for an implementation to raise; start and stop are its own.

#include <memory>
#include <utility>

#include "platform/ble/DeviceWatcher.h"
#include "platform/ble/support/EventSource.h"
#include "platform/ble/support/PlatformThreads.h"

namespace iotBtWindows::ble::support {

class DeviceWatcherEvents : public DeviceWatcher,
                            public std::enable_shared_from_this<DeviceWatcherEvents> {
public:
    EventToken addAdded(DeviceAddedHandler handler) override {
        return added.add(std::move(handler));
    }
    void removeAdded(EventToken token) override { added.remove(token); }
    EventToken addRemoved(DeviceUpdatedHandler handler) override {
        return removed.add(std::move(handler));
    }
    void removeRemoved(EventToken token) override { removed.remove(token); }
    EventToken addUpdated(DeviceUpdatedHandler handler) override {
        return updated.add(std::move(handler));
    }
    void removeUpdated(EventToken token) override { updated.remove(token); }
    EventToken addEnumerationCompleted(DeviceWatcherEventHandler handler) override {
        return enumerationCompleted.add(std::move(handler));
    }
    void removeEnumerationCompleted(EventToken token) override {
        enumerationCompleted.remove(token);
    }
    EventToken addStopped(DeviceWatcherEventHandler handler) override {
        return stopped.add(std::move(handler));
    }
    void removeStopped(EventToken token) override { stopped.remove(token); }

    // Raises Stopped on a thread of the layer; the watcher stays alive until the handlers have
    // run.
    void raiseStopped(PlatformThreads& threads) {
        auto self = shared_from_this();
        threads.post([self] { self->stopped.raise(*self); });
    }

    EventSource<DeviceAddedHandler> added;
    EventSource<DeviceUpdatedHandler> removed;
    EventSource<DeviceUpdatedHandler> updated;
    EventSource<DeviceWatcherEventHandler> enumerationCompleted;
    EventSource<DeviceWatcherEventHandler> stopped;
};

} // namespace iotBtWindows::ble::support
