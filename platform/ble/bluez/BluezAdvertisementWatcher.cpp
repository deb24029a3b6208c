/*
 * Turns BlueZ device updates into advertisement events between start() and stop(). Both calls flip
 * an atomic flag on the caller's thread and post the registration or its removal to BluezWorld.
 * deviceUpdated() then queues events on a SerialJobs queue, where the flag and a generation count
 * are checked again before handlers run.
 */
#include "platform/ble/bluez/BluezAdvertisementWatcher.h"

#include "platform/ble/bluez/BluezBus.h"
#include "platform/ble/bluez/BluezWorld.h"

namespace iotBtWindows::ble::bluez {

BluezAdvertisementWatcher::BluezAdvertisementWatcher()
    : events(std::make_shared<support::SerialJobs>(BluezBus::threads())) {}

BluezAdvertisementWatcher::~BluezAdvertisementWatcher() {
    if (running) {
        // A destructor can take no shared_ptr to its own object, so the job carries just the
        // address, as a key.
        const BluezDeviceListener* key = this;
        BluezWorld::post([key](BluezWorld& world) { world.unwatch(key, true); });
    }
}

std::shared_ptr<BluezAdvertisementWatcher> BluezAdvertisementWatcher::self() {
    return std::static_pointer_cast<BluezAdvertisementWatcher>(shared_from_this());
}

void BluezAdvertisementWatcher::start() {
    if (running.exchange(true)) {
        return;
    }
    ++generation;
    auto me = self();
    BluezWorld::post([me](BluezWorld& world) { world.watch(me, true); });
}

void BluezAdvertisementWatcher::stop() {
    if (!running.exchange(false)) {
        return;
    }
    ++generation;
    const BluezDeviceListener* key = this;
    BluezWorld::post([key](BluezWorld& world) { world.unwatch(key, true); });
    raiseStopped(BluezBus::threads());
}

void BluezAdvertisementWatcher::deviceUpdated(const BluezDeviceRecord& device, bool advertised) {
    if (!advertised || !running) {
        return;
    }
    BluetoothLEAdvertisementReceivedEventArgs args;
    args.bluetoothAddress = device.address;
    if (device.hasName) {
        args.advertisement.dataSections.push_back(
            {kCompleteLocalName, Buffer(device.name.begin(), device.name.end())});
    }
    auto me = self();
    const uint64_t current = generation;
    // An event queued in generation 1 is dropped once stop() and start() have made it 3, although
    // running is true again.
    events->post([me, args, current] {
        if (me->running && me->generation == current) {
            me->received.raise(*me, args);
        }
    });
}

} // namespace iotBtWindows::ble::bluez
