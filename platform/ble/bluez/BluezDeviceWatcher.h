#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/ble/bluez/BluezDeviceListener.h"
#include "platform/ble/support/DeviceWatcherEvents.h"
#include "platform/ble/support/SerialJobs.h"

namespace iotBtWindows::ble::bluez {

// The devices whose UUIDs (advertised or resolved, as BlueZ reports them) hold one service:
// Added for each (the known ones first, then EnumerationCompleted, then those that appear),
// Updated when its name changes, Removed when it goes or no longer offers the service. While it
// runs, BlueZ's adapters discover, so that devices around appear. A watcher whose selector names
// no service reports nothing but EnumerationCompleted.
class BluezDeviceWatcher : public support::DeviceWatcherEvents, public BluezDeviceListener {
public:
    BluezDeviceWatcher(bool hasService, Guid service);
    ~BluezDeviceWatcher() override;

    void start() override;
    void stop() override;

    void deviceUpdated(const BluezDeviceRecord& device, bool advertised) override;
    void deviceGone(const std::string& path) override;
    void enumerated() override;

private:
    struct Reported {
        std::wstring id;
        std::wstring name;
    };

    std::shared_ptr<BluezDeviceWatcher> self();
    // Runs the event on the layer's threads if this start is still the current one.
    template <typename Raise>
    void raise(Raise event);

    const bool hasService;
    const Guid service;
    const std::string serviceText;
    std::atomic<bool> running{false};
    std::atomic<uint64_t> generation{0};
    const std::shared_ptr<support::SerialJobs> events;
    std::map<std::string, Reported> reported; // bus thread only
};

} // namespace iotBtWindows::ble::bluez
