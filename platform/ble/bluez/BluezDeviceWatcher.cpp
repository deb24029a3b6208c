/*
 * Turns the device reports of the bus thread into added, updated and removed events for one
 * service. start() and stop() may only post work to the bus thread, where the map of reported
 * devices is read and changed, so that map needs no lock. Events take a second hop, through a
 * serial queue on the layer's threads, so handlers do not run on the bus thread. The running flag
 * and the generation counter tie the two sides together: an event is delivered only if the start
 * it belongs to is still in force.
 */
#include "platform/ble/bluez/BluezDeviceWatcher.h"

#include <algorithm>
#include <cctype>

#include "platform/ble/bluez/BluezBus.h"
#include "platform/ble/bluez/BluezDeviceId.h"
#include "platform/ble/bluez/BluezMessage.h"
#include "platform/ble/bluez/BluezWorld.h"
#include "platform/ble/support/FixedDeviceInformation.h"

namespace iotBtWindows::ble::bluez {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The step through unsigned char keeps a byte such as 0xC3 at 0xC3; where char is signed, a direct
// cast would extend the sign.
std::wstring wide(const std::string& text) {
    std::wstring out;
    for (char c : text) {
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace

// The service's text is made once, in lower case, as the form every reported UUID is compared
// with.
BluezDeviceWatcher::BluezDeviceWatcher(bool hasService, Guid service)
    : hasService(hasService),
      service(service),
      serviceText(BluezMessage::uuidText(service)),
      events(std::make_shared<support::SerialJobs>(BluezBus::threads())) {}

BluezDeviceWatcher::~BluezDeviceWatcher() {
    if (running && hasService) {
        // A bare pointer serves as the key because shared_from_this() cannot give an owner once
        // destruction has begun.
        const BluezDeviceListener* key = this;
        BluezWorld::post([key](BluezWorld& world) { world.unwatch(key, true); });
    }
}

// shared_from_this() comes from a base class, hence the cast. The watcher must already be owned by
// a shared_ptr, so this cannot be used in the constructor or destructor.
std::shared_ptr<BluezDeviceWatcher> BluezDeviceWatcher::self() {
    return std::static_pointer_cast<BluezDeviceWatcher>(shared_from_this());
}

template <typename Raise>
void BluezDeviceWatcher::raise(Raise event) {
    auto me = self();
    // The generation is taken when the event is queued and compared when it runs. If it was queued
    // at 1 and a stop and a new start have made it 3, the event is dropped although the watcher is
    // running again.
    const uint64_t current = generation;
    events->post([me, current, event] {
        if (me->running && me->generation == current) {
            event(*me);
        }
    });
}

void BluezDeviceWatcher::start() {
    // The exchange lets one caller through; starting a running watcher does nothing.
    if (running.exchange(true)) {
        return;
    }
    ++generation;
    if (!hasService) {
        raise([](BluezDeviceWatcher& me) { me.enumerationCompleted.raise(me); });
        return;
    }
    auto me = self();
    BluezWorld::post([me](BluezWorld& world) {
        // Cleared on the bus thread and before watch(), since an entry left from an earlier run
        // would keep its device from being added again.
        me->reported.clear();
        world.watch(me, true);
    });
}

void BluezDeviceWatcher::stop() {
    if (!running.exchange(false)) {
        return;
    }
    // Events still in the queue now carry an old generation and are dropped.
    ++generation;
    if (hasService) {
        const BluezDeviceListener* key = this;
        BluezWorld::post([key](BluezWorld& world) { world.unwatch(key, true); });
    }
    // Not sent through raise(), whose check of the running flag would discard it.
    raiseStopped(BluezBus::threads());
}

void BluezDeviceWatcher::deviceUpdated(const BluezDeviceRecord& device, bool) {
    if (!running) {
        return;
    }
    bool offers = false;
    for (const std::string& uuid : device.uuids) {
        offers = offers || lower(uuid) == serviceText;
    }
    const std::wstring name = wide(!device.alias.empty() ? device.alias : device.name);
    auto known = reported.find(device.path);
    // Offered and unknown means added, offered with another name means updated, and known but no
    // longer offered means removed. Other reports change nothing. The second test can use the
    // entry because the first has already taken the case where there is none.
    if (offers && known == reported.end()) {
        const Reported entry{BluezDeviceId::make(&service, device.address, device.path), name};
        reported[device.path] = entry;
        auto information = std::make_shared<support::FixedDeviceInformation>(entry.name, entry.id);
        raise([information](BluezDeviceWatcher& me) { me.added.raise(me, information); });
    } else if (offers && known->second.name != name) {
        known->second.name = name;
        const DeviceInformationUpdate update{known->second.id};
        raise([update](BluezDeviceWatcher& me) { me.updated.raise(me, update); });
    } else if (!offers && known != reported.end()) {
        deviceGone(device.path);
    }
}

void BluezDeviceWatcher::deviceGone(const std::string& path) {
    // Devices that were never added, such as those without the service, raise no removal.
    auto known = reported.find(path);
    if (known == reported.end()) {
        return;
    }
    // The id is copied first because erasing the entry ends its life.
    const DeviceInformationUpdate update{known->second.id};
    reported.erase(known);
    raise([update](BluezDeviceWatcher& me) { me.removed.raise(me, update); });
}

void BluezDeviceWatcher::enumerated() {
    // Takes the same queue as the added events, so it comes after those already raised.
    raise([](BluezDeviceWatcher& me) { me.enumerationCompleted.raise(me); });
}

} // namespace iotBtWindows::ble::bluez
