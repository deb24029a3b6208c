#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ble/bluez/BluezDeviceListener.h"
#include "platform/ble/support/AdvertisementWatcherEvents.h"
#include "platform/ble/support/SerialJobs.h"

namespace iotBtWindows::ble::bluez {

// Advertisements as BlueZ reports them while its adapters discover (LE, duplicates reported): a
// device object that appears, or a change of what an advertisement carries (RSSI,
// manufacturer or service data, name), is one received advertisement with the device's address
// and, when BlueZ knows its Name, a Complete Local Name section.
class BluezAdvertisementWatcher : public support::AdvertisementWatcherEvents,
                                  public BluezDeviceListener {
public:
    BluezAdvertisementWatcher();
    ~BluezAdvertisementWatcher() override;

    void start() override;
    void stop() override;

    void deviceUpdated(const BluezDeviceRecord& device, bool advertised) override;
    void deviceGone(const std::string&) override {}
    void enumerated() override {}

    static constexpr uint8_t kCompleteLocalName = 0x09;

private:
    std::shared_ptr<BluezAdvertisementWatcher> self();

    std::atomic<bool> running{false};
    std::atomic<uint64_t> generation{0};
    const std::shared_ptr<support::SerialJobs> events;
};

} // namespace iotBtWindows::ble::bluez
