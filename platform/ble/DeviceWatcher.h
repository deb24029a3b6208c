#pragma once

#include <functional>
#include <memory>

#include "platform/ble/BleTypes.h"
#include "platform/ble/DeviceInformation.h"

namespace iotBtWindows::ble {

class DeviceWatcher;

using DeviceAddedHandler = std::function<void(DeviceWatcher& sender, DeviceInformationPtr device)>;
using DeviceUpdatedHandler =
    std::function<void(DeviceWatcher& sender, const DeviceInformationUpdate& update)>;
using DeviceWatcherEventHandler = std::function<void(DeviceWatcher& sender)>;

// Watches the platform's device list for devices that match a selector
// (DeviceInformation::createWatcher). Events arrive on threads of the layer, once started.
class DeviceWatcher {
public:
    virtual ~DeviceWatcher() = default;

    virtual void start() = 0;
    virtual void stop() = 0;

    // One Added event per device found.
    virtual EventToken addAdded(DeviceAddedHandler handler) = 0;
    virtual void removeAdded(EventToken token) = 0;
    virtual EventToken addRemoved(DeviceUpdatedHandler handler) = 0;
    virtual void removeRemoved(EventToken token) = 0;
    virtual EventToken addUpdated(DeviceUpdatedHandler handler) = 0;
    virtual void removeUpdated(EventToken token) = 0;
    virtual EventToken addEnumerationCompleted(DeviceWatcherEventHandler handler) = 0;
    virtual void removeEnumerationCompleted(EventToken token) = 0;
    virtual EventToken addStopped(DeviceWatcherEventHandler handler) = 0;
    virtual void removeStopped(EventToken token) = 0;
};

using DeviceWatcherPtr = std::shared_ptr<DeviceWatcher>;

} // namespace iotBtWindows::ble
