/*
 * Keeps one picture of BlueZ's adapters and devices, fed by full snapshots and by D-Bus signals,
 * and serves watchers and lookups. Both feeds meet in addAdapter, updateDevice and removeDevice,
 * which tell listeners, steer discovery and settle lookups. A lookup that matches a device goes
 * from open to connectPath and ends in finishOpenings; one that misses goes through seek first.
 * Replies and timers come later, when the state may have changed, so they look up their entry
 * again by path, id or generation. Outside work enters through post, and the state has no lock
 * because it belongs to the bus thread.
 */
#include "platform/ble/bluez/BluezWorld.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/ble/bluez/BluezLog.h"
#include "platform/ble/bluez/BluezMessage.h"

namespace iotBtWindows::ble::bluez {

namespace {

constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// How long a device nobody holds stays connected, so that a reconnection right after a release
// finds the link still up instead of racing its disconnection.
constexpr std::chrono::milliseconds kLinkGrace{1000};
// The longest a lookup that finds no device waits for discovery to bring it: under a second,
// so that a miss still answers soon, and long enough to hear a device that advertises a few
// times a second.
constexpr std::chrono::milliseconds kFindWait{900};
// How long discovery goes on seeking a device after the last lookup that missed it: the next
// attempt (a write, the SDK's next periodic frame, the host's next selection) comes well within
// it, and BlueZ then still holds a device that appeared meanwhile.
constexpr std::chrono::milliseconds kSeekFor{30000};

std::string errorName(sd_bus_message* reply) {
    if (reply == nullptr) {
        return {};
    }
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    return error != nullptr && error->name != nullptr ? error->name : "";
}

// No BlueZ to answer: not on the bus, gone while the call waited, or the bus itself gone.
bool isAbsentError(const std::string& name) {
    return name.empty() || name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           name == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
           name == "org.freedesktop.DBus.Error.NoReply" ||
           name == "org.freedesktop.DBus.Error.Disconnected";
}

// Properties whose change means an advertisement was just received.
bool isAdvertisementProperty(const std::string& name) {
    return name == "RSSI" || name == "ManufacturerData" || name == "ServiceData" ||
           name == "TxPower" || name == "Name" || name == "AdvertisingData";
}

} // namespace

// Made on first use and never deleted, so the pointers and references to it that queued jobs and
// timers hold stay valid until the process ends.
BluezWorld& BluezWorld::instance() {
    static BluezWorld* world = new BluezWorld();
    return *world;
}

BluezWorld::BluezWorld() {
    BluezBus::instance().post([this] { bus().setClient(this); });
}

void BluezWorld::post(std::function<void(BluezWorld& world)> job) {
    BluezWorld& world = instance();
    BluezBus::instance().post([&world, job = std::move(job)] { job(world); });
}

// --- watching --------------------------------------------------------------------------------

void BluezWorld::watch(const std::shared_ptr<BluezDeviceListener>& listener, bool discovery) {
    // The raw pointer is kept beside the weak one as the key for unwatch, which can then find the
    // entry even after the listener has expired.
    watchers.push_back(Watcher{listener, listener.get(), false});
    if (discovery) {
        ++discoveryUsers;
        startDiscoveryEverywhere();
    }
    if (!bus().isOpen()) {
        bus().ensureOpen(); // when it opens, BlueZ's objects are fetched and told
    }
    // A Ready view is replayed to the newcomer at once, and a device counts as just advertised if
    // it has an RSSI. While the view is Loading, refresh brings the devices and tellEnumerated
    // ends the enumeration. With the bus closed there is nothing to list, so the enumeration ends
    // straight away.
    if (view == View::Ready) {
        for (const auto& [path, device] : devices) {
            listener->deviceUpdated(device, device.hasRssi);
        }
    }
    if (view == View::Ready || !bus().isOpen()) {
        watchers.back().enumerated = true;
        listener->enumerated();
    }
    if (!bus().isOpen() && discovery) {
        scheduleReconnect();
    }
}

// The discovery argument must be the one given to watch, and unwatch must be called once for each
// watch: the count is not tied to the entry, and dropping an expired watcher in tellListeners does
// not lower it.
void BluezWorld::unwatch(const BluezDeviceListener* listener, bool discovery) {
    std::erase_if(watchers, [listener](const Watcher& w) { return w.key == listener; });
    if (discovery) {
        --discoveryUsers;
        stopUnwantedDiscovery();
    }
}

template <typename Tell>
void BluezWorld::tellListeners(Tell tell) {
    std::erase_if(watchers, [](const Watcher& w) { return w.listener.expired(); });
    // The round walks a copy, since a listener may call watch or unwatch from within and change
    // the vector. The lock keeps a listener alive during its call; one that has expired by then is
    // skipped.
    const std::vector<Watcher> current = watchers;
    for (const Watcher& w : current) {
        if (auto listener = w.listener.lock()) {
            tell(*listener);
        }
    }
}

void BluezWorld::tellEnumerated() {
    std::vector<std::shared_ptr<BluezDeviceListener>> waiting;
    for (Watcher& w : watchers) {
        if (!w.enumerated) {
            w.enumerated = true;
            if (auto listener = w.listener.lock()) {
                waiting.push_back(std::move(listener));
            }
        }
    }
    for (const auto& listener : waiting) {
        listener->enumerated();
    }
}

// --- BlueZ's objects -------------------------------------------------------------------------

void BluezWorld::busOpened() {
    view = View::Loading;
    refresh();
}

void BluezWorld::busLost() {
    view = View::Unknown;
    vanish("the system bus connection was lost");
    tellEnumerated();
    if (discoveryUsers > 0) {
        scheduleReconnect();
    }
}

// The view becomes Ready even after a failed call, as long as the bus is open, so watchers do not
// wait for ever. When the failure is not absence, the adapters and devices already known are kept.
void BluezWorld::refresh() {
    fetchObjects([this](const Snapshot& snapshot) {
        if (!snapshot.ok && snapshot.absent) {
            vanish("BlueZ is not on the bus");
        }
        if (bus().isOpen()) {
            view = View::Ready;
        }
        tellEnumerated();
    });
}

void BluezWorld::fetchObjects(SnapshotHandler handler) {
    bus().callBluez("/", kObjectManager, "GetManagedObjects", nullptr,
                    [this, handler = std::move(handler)](sd_bus_message* reply) {
                        Snapshot snapshot;
                        if (BluezMessage::isError(reply)) {
                            snapshot.error = BluezMessage::errorText(reply);
                            snapshot.absent = isAbsentError(errorName(reply));
                            if (!snapshot.absent) {
                                BluezLog::line("GetManagedObjects failed: " + snapshot.error);
                            }
                            handler(snapshot);
                            return;
                        }
                        const int r = BluezMessage::readObjects(reply, &snapshot.objects);
                        if (r < 0) {
                            snapshot.objects.clear();
                            snapshot.malformed = true;
                            const char* signature = sd_bus_message_get_signature(reply, 1);
                            snapshot.error =
                                std::string("the reply to GetManagedObjects is not understood (") +
                                std::strerror(-r) + ", signature \"" +
                                (signature != nullptr ? signature : "") +
                                "\" where a{oa{sa{sv}}} was expected)";
                            BluezLog::line(snapshot.error);
                            handler(snapshot);
                            return;
                        }
                        snapshot.ok = true;
                        // Applied before the handler runs, so the handler finds the world's maps
                        // in step with the snapshot. It also means that the fetch of one lookup
                        // updates watchers and may connect other lookups that wait for a device.
                        apply(snapshot.objects);
                        handler(snapshot);
                    });
}

// Four passes in this order: adapters that are there, adapters that are not, then the same for
// devices. Devices of a lost adapter thus go with it, under that reason, before the device passes.
void BluezWorld::apply(const BluezObjects& objects) {
    std::set<std::string> seenAdapters;
    std::set<std::string> seenDevices;
    for (const auto& [path, interfaces] : objects) {
        if (auto adapter = interfaces.find(kAdapter); adapter != interfaces.end()) {
            seenAdapters.insert(path);
            addAdapter(path, adapter->second);
        }
    }
    for (auto it = adapters.begin(); it != adapters.end();) {
        const std::string path = (it++)->first;
        if (seenAdapters.count(path) == 0) {
            removeAdapter(path);
        }
    }
    for (const auto& [path, interfaces] : objects) {
        if (auto device = interfaces.find(kDevice); device != interfaces.end()) {
            seenDevices.insert(path);
            updateDevice(path, device->second, {}, Source::Snapshot);
        }
    }
    for (auto it = devices.begin(); it != devices.end();) {
        const std::string path = (it++)->first;
        if (seenDevices.count(path) == 0) {
            removeDevice(path, "the device is no longer reported");
        }
    }
}

// Devices go first, so that listeners hear of each and its openings fail. The sought addresses are
// cleared before the waiters are answered, and openings that remain, for paths not in devices, are
// failed after that.
void BluezWorld::vanish(const std::string& why) {
    const bool hadObjects = !adapters.empty() || !devices.empty();
    while (!devices.empty()) {
        removeDevice(devices.begin()->first, why);
    }
    adapters.clear();
    discovering.clear();
    // BlueZ's discovery sessions went with it; the next lookup that misses seeks again.
    sought.clear();
    answerWaiters();
    while (!openings.empty()) {
        const std::string path = openings.begin()->first;
        finishOpenings(path, nullptr, Opened::Result::Failed, why);
    }
    for (auto& [path, link] : links) {
        link.disconnecting = false;
        for (auto& job : link.afterDisconnect) {
            // Posted, not run here: the queued jobs call connectPath, which works on links while
            // this loop is still walking it.
            bus().post(std::move(job));
        }
        link.afterDisconnect.clear();
    }
    if (hadObjects) {
        BluezLog::line("BlueZ's devices are gone: " + why);
    }
}

void BluezWorld::addAdapter(const std::string& path, const BluezProperties& properties) {
    const bool isNew = adapters.count(path) == 0;
    bool powered = isNew ? true : adapters[path];
    if (auto it = properties.find("Powered"); it != properties.end()) {
        if (it->second.kind == BluezValue::Kind::Flag) {
            powered = it->second.flag;
        }
    }
    // Worked out before the new state is stored, as it compares with the old one. A known adapter
    // going from off to on gives true; a change of some other property on a powered adapter gives
    // false and leaves discovery alone.
    const bool poweredOn = powered && (isNew || !adapters[path]);
    adapters[path] = powered;
    if (!powered) {
        discovering.erase(path); // BlueZ ends discovery on a powered-off adapter
    }
    if (wantsDiscovery() && (isNew || poweredOn)) {
        startDiscovery(path);
    }
}

void BluezWorld::removeAdapter(const std::string& path) {
    adapters.erase(path);
    discovering.erase(path);
    std::vector<std::string> orphans;
    for (const auto& [devicePath, device] : devices) {
        // The slash keeps /org/bluez/hci1 from claiming the devices of /org/bluez/hci10. Paths are
        // collected first because removeDevice erases from devices.
        if (device.adapter == path || devicePath.rfind(path + "/", 0) == 0) {
            orphans.push_back(devicePath);
        }
    }
    for (const std::string& devicePath : orphans) {
        removeDevice(devicePath, "its adapter went away");
    }
}

void BluezWorld::updateDevice(const std::string& path, const BluezProperties& properties,
                              const std::vector<std::string>& invalidated, Source source) {
    auto known = devices.find(path);
    if (source == Source::Changed && known == devices.end()) {
        return; // a device the world has not been told of yet; the next lookup brings it
    }
    // A change lists just what differs, so it is laid over the known record. A snapshot or an
    // added object starts from a blank record, so that a property that has gone, such as RSSI,
    // does not linger.
    BluezDeviceRecord device = source == Source::Changed ? known->second : BluezDeviceRecord{};
    device.path = path;
    bool advertisementChanged = false;
    auto malformed = [this, &path](const std::string& name) {
        if (reportedMalformed.insert(path + " " + name).second) {
            BluezLog::line("device " + path + ": property " + name +
                           " has an unexpected type or value; ignored");
        }
    };
    using Kind = BluezValue::Kind;
    for (const auto& [name, value] : properties) {
        if (isAdvertisementProperty(name)) {
            advertisementChanged = true;
        }
        if (name == "Address") {
            uint64_t address = 0;
            if (value.kind == Kind::Text && BluezMessage::parseAddress(value.text, &address)) {
                device.address = address;
            } else {
                malformed(name);
            }
        } else if (name == "Name" || name == "Alias" || name == "Adapter") {
            if (value.kind != Kind::Text) {
                malformed(name);
            } else if (name == "Name") {
                device.name = value.text;
                device.hasName = true;
            } else if (name == "Alias") {
                device.alias = value.text;
            } else {
                device.adapter = value.text;
            }
        } else if (name == "UUIDs") {
            if (value.kind == Kind::Texts) {
                device.uuids = value.texts;
            } else {
                malformed(name);
            }
        } else if (name == "RSSI") {
            device.hasRssi = value.kind == Kind::Number;
        } else if (name == "Connected" || name == "ServicesResolved") {
            if (value.kind != Kind::Flag) {
                malformed(name);
            } else if (name == "Connected") {
                device.connected = value.flag;
            } else {
                device.servicesResolved = value.flag;
            }
        }
    }
    for (const std::string& name : invalidated) {
        if (name == "RSSI") {
            device.hasRssi = false;
        } else if (name == "Name") {
            device.hasName = false;
            device.name.clear();
        }
    }
    if (device.address == 0) {
        // The key is the same one that malformed uses for Address, so a bad address is logged
        // once, not twice. A full report without a usable address removes a device known before; a
        // change keeps the address it had.
        if (reportedMalformed.insert(path + " Address").second) {
            BluezLog::line("device " + path + " has no valid Address; ignored");
        }
        if (known != devices.end()) {
            removeDevice(path, "the device has no valid address");
        }
        return;
    }
    const bool isNew = known == devices.end();
    devices[path] = device;
    foundSought(device);
    // What counts as a heard advertisement: an added object does, a device first met in a snapshot
    // does if it has an RSSI, and a change does if it touches an advertisement property. A change
    // of Connected alone, or a snapshot of a device already known, does not.
    const bool advertised = source == Source::Added ||
                            (source == Source::Snapshot && isNew && device.hasRssi) ||
                            (source == Source::Changed && advertisementChanged);
    tellListeners(
        [&](BluezDeviceListener& listener) { listener.deviceUpdated(device, advertised); });
    if (source == Source::Changed) {
        if (auto it = properties.find("ServicesResolved");
            it != properties.end() && it->second.kind == Kind::Flag && it->second.flag) {
            finishOpenings(path, nullptr, Opened::Result::Connected, {});
        }
        if (auto it = properties.find("Connected");
            it != properties.end() && it->second.kind == Kind::Flag && !it->second.flag) {
            // An opening whose Connect has not been answered is left out: this drop may belong to
            // an earlier connection, and the reply to Connect decides.
            finishOpenings(
                path, [](const Opening& o) { return o.connectReplied; }, Opened::Result::Failed,
                "the device " + path + " disconnected before its services were resolved");
        }
    }
}

// The path is taken by value because vanish passes the key of the very entry erased here. Openings
// for the path fail even when the device was not in devices.
void BluezWorld::removeDevice(std::string path, const std::string& why) {
    // The device's characteristics go with it.
    const std::string children = path + "/";
    std::erase_if(valueListeners,
                  [&](const auto& entry) { return entry.first.rfind(children, 0) == 0; });
    if (devices.erase(path) > 0) {
        tellListeners([&](BluezDeviceListener& listener) { listener.deviceGone(path); });
    }
    finishOpenings(path, nullptr, Opened::Result::Failed, why);
}

// --- discovery -------------------------------------------------------------------------------

void BluezWorld::startDiscoveryEverywhere() {
    for (const auto& [adapter, powered] : adapters) {
        startDiscovery(adapter);
    }
}

// Runs in steps: the entry is made, the filter set, StartDiscovery sent, and the entry marked
// running on its reply. The entry exists from the start, so a second call in between does nothing.
// The generation tells a late reply whether the entry is still its own after a stop and restart.
void BluezWorld::startDiscovery(const std::string& adapter) {
    if (discovering.count(adapter) != 0) {
        return;
    }
    const uint64_t generation = ++lastDiscovery;
    discovering[adapter] = Discovery{generation, false, {}};
    // Appends a dictionary of two entries. Transport le leaves out classic inquiry, and
    // DuplicateData asks BlueZ to report repeated advertisement data as well. sd-bus takes a D-Bus
    // boolean as an int, hence 1.
    auto filter = [](sd_bus_message* call) {
        return sd_bus_message_append(call, "a{sv}", 2, "Transport", "s", "le", "DuplicateData", "b",
                                     1);
    };
    bus().callBluez(
        adapter, kAdapter, "SetDiscoveryFilter", filter,
        [this, adapter, generation](sd_bus_message* reply) {
            if (BluezMessage::isError(reply)) {
                BluezLog::line("SetDiscoveryFilter on " + adapter +
                               " failed: " + BluezMessage::errorText(reply));
            }
            if (auto it = discovering.find(adapter);
                it == discovering.end() || it->second.generation != generation) {
                return; // stopped meanwhile
            }
            bus().callBluez(
                adapter, kAdapter, "StartDiscovery", nullptr,
                [this, adapter, generation](sd_bus_message* started) {
                    const auto it = discovering.find(adapter);
                    const bool current =
                        it != discovering.end() && it->second.generation == generation;
                    const bool inProgress = BluezMessage::isError(started) &&
                                            errorName(started) == "org.bluez.Error.InProgress";
                    // InProgress counts as running, because the adapter is then discovering
                    // already. The time stored in since is what seek uses to shorten its wait.
                    if (current && (!BluezMessage::isError(started) || inProgress)) {
                        it->second.running = true;
                        it->second.since = std::chrono::steady_clock::now();
                    }
                    if (BluezMessage::isError(started)) {
                        if (inProgress) {
                            return;
                        }
                        BluezLog::line("StartDiscovery on " + adapter +
                                       " failed: " + BluezMessage::errorText(started));
                        if (current) {
                            discovering.erase(it); // tried again when the adapter is powered
                        }
                        return;
                    }
                    // An entry of a newer generation means that discovery is wanted again, so the
                    // session just started is left running and no stop is sent.
                    if (it == discovering.end()) {
                        // Stopped while starting: stop what has just started.
                        bus().callBluez(adapter, kAdapter, "StopDiscovery", nullptr,
                                        [](sd_bus_message*) {});
                    }
                });
        });
}

void BluezWorld::stopUnwantedDiscovery() {
    if (!wantsDiscovery()) {
        stopDiscovery();
    }
}

// Clearing the entries also cancels starts under way: their replies find no entry, and so either
// do not send StartDiscovery or follow it with StopDiscovery.
void BluezWorld::stopDiscovery() {
    for (const auto& [adapter, discovery] : discovering) {
        bus().callBluez(adapter, kAdapter, "StopDiscovery", nullptr,
                        [adapter = adapter](sd_bus_message* reply) {
                            if (BluezMessage::isError(reply) && reply != nullptr) {
                                BluezLog::line("StopDiscovery on " + adapter +
                                               " failed: " + BluezMessage::errorText(reply));
                            }
                        });
    }
    discovering.clear();
}

void BluezWorld::scheduleReconnect() {
    // The flag keeps a single timer pending however often this is called. The timer clears it
    // before its checks, since otherwise it could not arm the next try.
    if (reconnectScheduled) {
        return;
    }
    reconnectScheduled = true;
    bus().postAfter(kReconnectInterval, [this] {
        reconnectScheduled = false;
        if (discoveryUsers == 0 || bus().isOpen()) {
            return;
        }
        if (!bus().ensureOpen()) {
            scheduleReconnect();
        }
    });
}

// --- devices that lookups missed ------------------------------------------------------------

void BluezWorld::seek(uint64_t address, OpenHandler handler) {
    const auto now = std::chrono::steady_clock::now();
    // Asked before the address is entered, because an entry in sought is itself a reason for
    // discovery.
    const bool discoveryWanted = wantsDiscovery();
    auto [entry, isNew] = sought.try_emplace(address);
    // A repeated miss just moves until; the timer of the first miss stays. With misses at 0 s and
    // 20 s it fires at 30 s, finds until at 50 s and sets itself again for 20 s.
    entry->second.until = now + kSeekFor;
    if (isNew) {
        entry->second.generation = ++lastSeek;
        scheduleSeekEnd(address, entry->second.generation, kSeekFor);
    }
    if (!discoveryWanted) {
        startDiscoveryEverywhere();
    }
    // Discovery that has run for the wait already would have heard the device: no wait then.
    // Without a powered adapter there is nothing to wait for either.
    auto until = now + kFindWait;
    // The adapter that has been discovering longest decides. If it has run for 300 ms, the wait is
    // 600 ms; after 900 ms or more there is none. An entry not yet running does not count, so a
    // fresh start gets the full 900 ms.
    for (const auto& [adapter, discovery] : discovering) {
        if (discovery.running) {
            until = std::min(until, discovery.since + kFindWait);
        }
    }
    const bool powered = std::any_of(adapters.begin(), adapters.end(),
                                     [](const auto& adapter) { return adapter.second; });
    // The caller gets its miss now, but the address stays in sought, so a later attempt can still
    // profit from the search.
    if (!powered || until <= now) {
        handler(Opened{});
        return;
    }
    const uint64_t id = ++lastWaiter;
    waiters.push_back(Waiter{id, address, std::move(handler)});
    bus().postAfter(std::chrono::ceil<std::chrono::milliseconds>(until - now), [this, id] {
        auto waiter = std::find_if(waiters.begin(), waiters.end(),
                                   [id](const Waiter& w) { return w.id == id; });
        if (waiter == waiters.end()) {
            return; // found meanwhile, or answered
        }
        OpenHandler handler = std::move(waiter->handler);
        waiters.erase(waiter);
        handler(Opened{});
    });
}

void BluezWorld::scheduleSeekEnd(uint64_t address, uint64_t generation,
                                 std::chrono::steady_clock::duration delay) {
    // Rounding up avoids a delay of 0 ms: with 0.4 ms left, rounding down would fire at once and
    // set the timer again and again until the time is over.
    bus().postAfter(std::chrono::ceil<std::chrono::milliseconds>(delay),
                    [this, address, generation] {
                        auto it = sought.find(address);
                        // An address that was found and is then sought again gets a new
                        // generation, so the old timer leaves the new entry alone.
                        if (it == sought.end() || it->second.generation != generation) {
                            return; // found, or ended
                        }
                        const auto now = std::chrono::steady_clock::now();
                        if (it->second.until > now) {
                            scheduleSeekEnd(address, generation, it->second.until - now);
                            return;
                        }
                        sought.erase(it);
                        stopUnwantedDiscovery();
                    });
}

// Called for each device record that is stored, and matters when its address is sought or has
// waiters. Discovery, if nothing else wants it, is stopped before the connections are asked for.
// All waiters for the address connect, each with an opening of its own.
void BluezWorld::foundSought(const BluezDeviceRecord& device) {
    if (sought.erase(device.address) > 0) {
        stopUnwantedDiscovery();
    }
    std::vector<OpenHandler> waiting;
    std::erase_if(waiters, [&](Waiter& w) {
        if (w.address != device.address) {
            return false;
        }
        waiting.push_back(std::move(w.handler));
        return true;
    });
    for (OpenHandler& handler : waiting) {
        connectPath(device.path, std::move(handler));
    }
}

void BluezWorld::answerWaiters() {
    std::vector<Waiter> waiting = std::move(waiters);
    waiters.clear();
    for (Waiter& w : waiting) {
        w.handler(Opened{});
    }
}

// The addresses are cleared before the check for unwanted discovery, or they would keep it going.
// Discovery for watchers stays, and lookups that are already connecting are not ended here.
void BluezWorld::endSeeking() {
    sought.clear();
    answerWaiters();
    stopUnwantedDiscovery();
}

// --- connections -----------------------------------------------------------------------------

void BluezWorld::open(DeviceMatch match, uint64_t address, OpenHandler handler) {
    // Each lookup fetches the objects afresh instead of relying on devices, and the first match in
    // path order wins. An address of 0 means that there is nothing to seek, so a miss is then
    // final.
    fetchObjects([this, match = std::move(match), address,
                  handler = std::move(handler)](const Snapshot& snapshot) {
        if (!snapshot.ok) {
            Opened opened;
            opened.result = snapshot.absent ? Opened::Result::NotFound : Opened::Result::Failed;
            opened.error = snapshot.error;
            handler(opened);
            return;
        }
        for (const auto& [path, interfaces] : snapshot.objects) {
            if (interfaces.count(kDevice) != 0 && match(path, interfaces)) {
                connectPath(path, handler);
                return;
            }
        }
        if (address == 0) {
            handler(Opened{});
            return;
        }
        seek(address, handler);
    });
}

// A call for a device that is being disconnected is put off until that ends, and the deferred call
// takes a hold of its own. Otherwise Connect is sent even if the device is connected;
// onConnectReply accepts AlreadyConnected.
void BluezWorld::connectPath(const std::string& path, OpenHandler handler) {
    std::shared_ptr<BluezLink> link = hold(path);
    LinkState& state = links[path];
    if (state.disconnecting) {
        state.afterDisconnect.push_back(
            [this, path, handler = std::move(handler)] { connectPath(path, handler); });
        return;
    }
    const uint64_t id = ++lastOpening;
    // The opening keeps the link, so the device counts as held while Connect is pending, and a
    // grace timer that fires meanwhile does not disconnect it.
    openings[path].push_back(Opening{id, false, std::move(handler), std::move(link)});
    bus().callBluez(
        path, kDevice, "Connect", nullptr,
        [this, path, id](sd_bus_message* reply) { onConnectReply(path, id, reply); },
        BluezBus::kNoTimeout);
}

void BluezWorld::onConnectReply(const std::string& path, uint64_t id, sd_bus_message* reply) {
    auto it = openings.find(path);
    if (it == openings.end()) {
        return;
    }
    auto opening = std::find_if(it->second.begin(), it->second.end(),
                                [id](const Opening& o) { return o.id == id; });
    if (opening == it->second.end()) {
        return; // settled already (services resolved, removed, BlueZ gone)
    }
    auto thisOne = [id](const Opening& o) { return o.id == id; };
    if (BluezMessage::isError(reply) && errorName(reply) != "org.bluez.Error.AlreadyConnected") {
        const std::string why = "Connect to " + path + " failed: " + BluezMessage::errorText(reply);
        BluezLog::line(why);
        finishOpenings(path, thisOne, Opened::Result::Failed, why);
        return;
    }
    opening->connectReplied = true;
    auto ask = [](sd_bus_message* call) {
        return sd_bus_message_append(call, "ss", kDevice, "ServicesResolved");
    };
    // Services may have been resolved before Connect was answered, in which case no further signal
    // comes, so the present value is read once. If it is false, the opening stays and updateDevice
    // settles it on the signal. If it was settled in the meantime, thisOne matches nothing.
    bus().callBluez(path, kProperties, "Get", ask, [this, path, thisOne](sd_bus_message* answer) {
        if (BluezMessage::isError(answer)) {
            const std::string why = "ServicesResolved of " + path +
                                    " could not be read: " + BluezMessage::errorText(answer);
            BluezLog::line(why);
            finishOpenings(path, thisOne, Opened::Result::Failed, why);
            return;
        }
        BluezValue value;
        if (BluezMessage::readValue(answer, &value) < 0 || value.kind != BluezValue::Kind::Flag) {
            // Not understood: the PropertiesChanged signal still settles it.
            BluezLog::line("the reply for ServicesResolved of " + path + " is not understood");
            return;
        }
        if (value.flag) {
            finishOpenings(path, thisOne, Opened::Result::Connected, {});
        }
    });
}

// The predicate picks the openings to settle; an empty one means all for the path. Those chosen
// are moved out and the map tidied before any handler runs, since a handler may start work that
// changes openings.
void BluezWorld::finishOpenings(std::string path, const std::function<bool(const Opening&)>& which,
                                Opened::Result result, const std::string& error) {
    auto it = openings.find(path);
    if (it == openings.end()) {
        return;
    }
    std::vector<Opening> done;
    auto& list = it->second;
    for (auto o = list.begin(); o != list.end();) {
        if (!which || which(*o)) {
            done.push_back(std::move(*o));
            o = list.erase(o);
        } else {
            ++o;
        }
    }
    if (list.empty()) {
        openings.erase(it);
    }
    for (Opening& o : done) {
        Opened opened;
        opened.result = result;
        opened.path = path;
        opened.error = error;
        if (result == Opened::Result::Connected) {
            opened.link = o.link;
        }
        // The opening's own reference goes before the handler runs. After a success the link in
        // opened, and copies the handler makes of it, are what is left; after a failure this
        // opening no longer keeps one.
        o.link.reset();
        o.handler(opened);
    }
}

std::shared_ptr<BluezLink> BluezWorld::hold(const std::string& path) {
    ++links[path].holds;
    return std::make_shared<BluezLink>(path);
}

void BluezWorld::release(const std::string& path) {
    auto it = links.find(path);
    if (it == links.end() || --it->second.holds > 0) {
        return;
    }
    // The generation marks this fall to zero holds. If a device is released at 0 ms, held at 400
    // ms and released at 700 ms, the timer at 1000 ms carries an older generation and does
    // nothing; the one at 1700 ms disconnects.
    const uint64_t generation = ++it->second.generation;
    bus().postAfter(kLinkGrace, [this, path, generation] { disconnectUnheld(path, generation); });
}

void BluezWorld::disconnectUnheld(const std::string& path, uint64_t generation) {
    auto it = links.find(path);
    if (it == links.end() || it->second.holds > 0 || it->second.generation != generation ||
        it->second.disconnecting) {
        return;
    }
    auto device = devices.find(path);
    if (device == devices.end() || !device->second.connected) {
        links.erase(it);
        return;
    }
    it->second.disconnecting = true;
    bus().callBluez(path, kDevice, "Disconnect", nullptr, [this, path](sd_bus_message* reply) {
        if (BluezMessage::isError(reply) && reply != nullptr) {
            BluezLog::line("Disconnect of " + path + " failed: " + BluezMessage::errorText(reply));
        }
        auto link = links.find(path);
        if (link == links.end()) {
            return;
        }
        link->second.disconnecting = false;
        // Reached after a failed Disconnect too, so queued lookups do not hang. The jobs are moved
        // out before the entry may be erased, and it is kept when jobs wait, as they will hold the
        // link again.
        std::vector<std::function<void()>> waiting = std::move(link->second.afterDisconnect);
        link->second.afterDisconnect.clear();
        if (link->second.holds == 0 && waiting.empty()) {
            links.erase(link);
        }
        for (auto& job : waiting) {
            job();
        }
    });
}

// Listeners are kept weakly, and expired ones are pruned on the next addition or value. There is
// no check for duplicates: one added twice is told twice.
void BluezWorld::listenValue(const std::string& path,
                             const std::weak_ptr<BluezValueListener>& listener) {
    auto& list = valueListeners[path];
    std::erase_if(list, [](const auto& weak) { return weak.expired(); });
    list.push_back(listener);
}

// --- signals ---------------------------------------------------------------------------------

void BluezWorld::signal(sd_bus_message* message) {
    // A signal of some other kind leaves r at 0 and is passed over in silence. A negative r is an
    // errno with its sign turned, which is why strerror gets -r.
    int r = 0;
    if (sd_bus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged") > 0) {
        r = onNameOwnerChanged(message);
    } else if (sd_bus_message_is_signal(message, kObjectManager, "InterfacesAdded") > 0) {
        r = onInterfacesAdded(message);
    } else if (sd_bus_message_is_signal(message, kObjectManager, "InterfacesRemoved") > 0) {
        r = onInterfacesRemoved(message);
    } else if (sd_bus_message_is_signal(message, kProperties, "PropertiesChanged") > 0) {
        r = onPropertiesChanged(message);
    }
    if (r < 0) {
        const char* member = sd_bus_message_get_member(message);
        const char* path = sd_bus_message_get_path(message);
        BluezLog::line(std::string("the ") + (member != nullptr ? member : "unnamed") +
                       " signal on " + (path != nullptr ? path : "?") + " is not understood (" +
                       std::strerror(-r) + "); ignored");
    }
}

int BluezWorld::onNameOwnerChanged(sd_bus_message* message) {
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    const int r = sd_bus_message_read(message, "sss", &name, &before, &after);
    if (r < 0) {
        return r;
    }
    if (std::strcmp(name, "org.bluez") != 0) {
        return 0;
    }
    // A restart comes as org.bluez with an empty new owner, then with an empty old one: the first
    // clears the picture, the second loads it again. When one owner replaces another directly,
    // both branches run, in that order.
    if (before[0] != '\0') {
        vanish("BlueZ left the bus");
    }
    if (after[0] != '\0') {
        view = View::Loading;
        refresh();
    }
    return 0;
}

int BluezWorld::onInterfacesAdded(sd_bus_message* message) {
    const char* path = nullptr;
    int r = sd_bus_message_read(message, "o", &path);
    if (r < 0) {
        return r;
    }
    const std::string objectPath = path;
    BluezInterfaces interfaces;
    r = BluezMessage::readInterfaces(message, &interfaces);
    if (r < 0) {
        return r;
    }
    if (auto adapter = interfaces.find(kAdapter); adapter != interfaces.end()) {
        addAdapter(objectPath, adapter->second);
    }
    if (auto device = interfaces.find(kDevice); device != interfaces.end()) {
        updateDevice(objectPath, device->second, {}, Source::Added);
    }
    return 0;
}

int BluezWorld::onInterfacesRemoved(sd_bus_message* message) {
    const char* path = nullptr;
    int r = sd_bus_message_read(message, "o", &path);
    if (r < 0) {
        return r;
    }
    const std::string objectPath = path;
    char** list = nullptr;
    // sd-bus allocates the array and its strings and hands them to the caller, so the strings are
    // copied and freed one by one, then the array. The path, in contrast, points into the message
    // and is not freed.
    r = sd_bus_message_read_strv(message, &list);
    if (r < 0) {
        return r;
    }
    std::vector<std::string> removed;
    for (char** t = list; t != nullptr && *t != nullptr; ++t) {
        removed.emplace_back(*t);
        std::free(*t);
    }
    std::free(list);
    for (const std::string& interface : removed) {
        if (interface == kDevice) {
            removeDevice(objectPath, "the device " + objectPath + " was removed");
        } else if (interface == kAdapter) {
            removeAdapter(objectPath);
        }
    }
    return 0;
}

int BluezWorld::onPropertiesChanged(sd_bus_message* message) {
    const char* rawPath = sd_bus_message_get_path(message);
    const std::string path = rawPath != nullptr ? rawPath : "";
    const char* interface = nullptr;
    int r = sd_bus_message_read(message, "s", &interface);
    if (r < 0) {
        return r;
    }
    const std::string name = interface;
    BluezProperties changed;
    r = BluezMessage::readProperties(message, &changed);
    if (r < 0) {
        return r;
    }
    std::vector<std::string> invalidated;
    char** list = nullptr;
    // The fields are read in the order the signal carries them: interface name, changed
    // properties, invalidated names. If the last cannot be read, the changes are still applied,
    // with no invalidated names.
    if (sd_bus_message_read_strv(message, &list) >= 0) {
        for (char** t = list; t != nullptr && *t != nullptr; ++t) {
            invalidated.emplace_back(*t);
            std::free(*t);
        }
        std::free(list);
    }
    if (name == kDevice) {
        updateDevice(path, changed, invalidated, Source::Changed);
    } else if (name == kAdapter) {
        // An adapter not yet known is left to a snapshot or InterfacesAdded; addAdapter would take
        // a partial change for a new adapter and assume it powered.
        if (adapters.count(path) != 0) {
            addAdapter(path, changed);
        }
    } else if (name == kCharacteristic) {
        auto value = changed.find("Value");
        if (value == changed.end()) {
            return 0;
        }
        if (value->second.kind != BluezValue::Kind::Bytes) {
            BluezLog::line("a Value change of " + path + " is not a byte array; ignored");
            return 0;
        }
        auto listeners = valueListeners.find(path);
        if (listeners == valueListeners.end()) {
            return 0;
        }
        std::erase_if(listeners->second, [](const auto& weak) { return weak.expired(); });
        // A copy, since a listener may call listenValue while being told. The value itself belongs
        // to changed, which lasts to the end of this method.
        const auto current = listeners->second;
        for (const auto& weak : current) {
            if (auto listener = weak.lock()) {
                listener->valueReported(value->second.bytes);
            }
        }
    }
    return 0;
}

} // namespace iotBtWindows::ble::bluez
