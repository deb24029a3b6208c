/*
 * Connects to a D-Bus bus, registers the adapter object, claims the BlueZ name and then leaves the
 * connection to a thread running an sd-event loop. On that thread, method calls change who
 * discovers and with which filter, while a tick repeated through the job queue compares the
 * studio's bridges in reach with the device map and publishes, refreshes, disconnects or forgets
 * devices. The state has no lock: start() fills it before the thread exists, later work belongs on
 * that thread, and stop() signals it through an eventfd. The thread tears everything down itself
 * once its loop ends.
 */
#include "sim/bluez/SimBluezFace.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "sim/bluez/SimBluezDevice.h"
#include "sim/studio/SimStudio.h"
#include "wire/BridgeUuids.h"

namespace iotSdk::sim {

namespace {

constexpr const char* kAdapterInterface = "org.bluez.Adapter1";
constexpr const char* kAdapterAddress = "0A:4B:56:00:00:01";
constexpr const char* kAdapterName = "kv-studio";
// Jobs run within a millisecond of their time (the loop's default would allow 250 ms).
constexpr uint64_t kTimerAccuracyUs = 1000;
constexpr const char* kSystemBusSocket = "unix:path=/run/dbus/system_bus_socket";

// The callbacks are static, so sd-bus and sd-event hand back the face as the user data that was
// registered with them.
SimBluezFace& self(void* face) { return *static_cast<SimBluezFace*>(face); }

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// sd_bus_error_set returns a negative errno, and a handler that returns it makes sd-bus send the
// filled-in error as the reply.
int invalidArguments(sd_bus_error* error) {
    return sd_bus_error_set(error, "org.bluez.Error.InvalidArguments",
                            "Invalid arguments in method call");
}

// A change signal for a property with this flag carries the new value, which sd-bus reads through
// the getter while it emits the signal.
constexpr uint64_t kFlags = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

} // namespace

// One getter serves the whole adapter vtable, so the type appended in each branch must match the
// signature declared there. The last return takes whatever no branch matched: a property added to
// the vtable without a branch here would be answered with the Modalias text.
int SimBluezFace::adapterProperty(sd_bus*, const char*, const char*, const char* property,
                                  sd_bus_message* reply, void* face, sd_bus_error*) {
    const std::string_view name = property;
    if (name == "Address") {
        return sd_bus_message_append(reply, "s", kAdapterAddress);
    }
    if (name == "AddressType") {
        return sd_bus_message_append(reply, "s", "public");
    }
    if (name == "Name" || name == "Alias") {
        return sd_bus_message_append(reply, "s", kAdapterName);
    }
    if (name == "Class" || name == "PairableTimeout") {
        return sd_bus_message_append(reply, "u", 0u);
    }
    if (name == "DiscoverableTimeout") {
        return sd_bus_message_append(reply, "u", 180u);
    }
    if (name == "Powered") {
        return sd_bus_message_append(reply, "b", 1);
    }
    if (name == "Discoverable" || name == "Pairable") {
        return sd_bus_message_append(reply, "b", 0);
    }
    if (name == "Discovering") {
        return sd_bus_message_append(reply, "b", self(face).discoveringShown ? 1 : 0);
    }
    // A count of 0 appends an empty array; sd-bus still needs the array written to satisfy the
    // signature.
    if (name == "UUIDs") {
        return sd_bus_message_append(reply, "as", 0);
    }
    if (name == "Roles") {
        return sd_bus_message_append(reply, "as", 1, "central");
    }
    return sd_bus_message_append(reply, "s", "usb:v1D6Bp0246d0542"); // Modalias
}

// Uses the same clock as the timer source, so job times can be given to sd-event unchanged. 12 s
// and 345678901 ns become 12345678 microseconds.
uint64_t SimBluezFace::now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

SimBluezFace::SimBluezFace() = default;

SimBluezFace::~SimBluezFace() { stop(); }

// Everything up to the thread's creation happens on the caller's thread, so a failing step can
// still be undone here and reported by return value.
bool SimBluezFace::start(const std::string& address, std::string* error) {
    // Takes the negative errno of sd-bus and sd-event. The event sources must go before the
    // descriptor they watch, hence shutDown() before closeWake().
    auto fail = [&](const char* step, int r) {
        if (error != nullptr) {
            *error = std::string(step) + ": " + std::strerror(-r);
        }
        shutDown();
        closeWake();
        return false;
    };
    // The given address wins, then a non-empty environment variable, then the usual system bus
    // socket.
    std::string where = address;
    if (where.empty()) {
        const char* system = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        where = system != nullptr && *system != '\0' ? system : kSystemBusSocket;
    }
    int r = sd_bus_new(&connection);
    if (r < 0) {
        return fail("sd_bus_new", r);
    }
    sd_bus_set_address(connection, where.c_str());
    // Makes sd-bus register with the bus daemon on connecting; without that there is no unique
    // name and no name could be claimed.
    sd_bus_set_bus_client(connection, 1);
    if ((r = sd_bus_start(connection)) < 0) {
        return fail(("connecting to " + where).c_str(), r);
    }
    // Attached to the loop, the connection is read and its calls are dispatched by sd_event_loop,
    // on whichever thread runs that.
    if ((r = sd_event_new(&loop)) < 0 || (r = sd_bus_attach_event(connection, loop, 0)) < 0) {
        return fail("event loop", r);
    }
    sd_bus_slot* slot = nullptr;
    if ((r = sd_bus_add_object_manager(connection, &slot, "/")) < 0) {
        return fail("object manager", r);
    }
    // Asking for the slot makes the registration ours to release, which shutDown() does.
    slots.push_back(slot);
    // Static because sd-bus keeps pointing to the table instead of copying it. The unprivileged
    // flag lets ordinary clients call the methods.
    static const sd_bus_vtable adapter[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("Address", "s", adapterProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("AddressType", "s", adapterProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Name", "s", adapterProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Alias", "s", adapterProperty, 0, kFlags),
        SD_BUS_PROPERTY("Class", "u", adapterProperty, 0, kFlags),
        SD_BUS_PROPERTY("Powered", "b", adapterProperty, 0, kFlags),
        SD_BUS_PROPERTY("Discoverable", "b", adapterProperty, 0, kFlags),
        SD_BUS_PROPERTY("DiscoverableTimeout", "u", adapterProperty, 0, kFlags),
        SD_BUS_PROPERTY("Pairable", "b", adapterProperty, 0, kFlags),
        SD_BUS_PROPERTY("PairableTimeout", "u", adapterProperty, 0, kFlags),
        SD_BUS_PROPERTY("Discovering", "b", adapterProperty, 0, kFlags),
        SD_BUS_PROPERTY("UUIDs", "as", adapterProperty, 0, kFlags),
        SD_BUS_PROPERTY("Roles", "as", adapterProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Modalias", "s", adapterProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("StartDiscovery", "", "", onStartDiscovery, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("StopDiscovery", "", "", onStopDiscovery, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SetDiscoveryFilter", "a{sv}", "", onSetDiscoveryFilter,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetDiscoveryFilters", "", "as", onGetDiscoveryFilters,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("RemoveDevice", "o", "", onRemoveDevice, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    slot = nullptr;
    if ((r = sd_bus_add_object_vtable(connection, &slot, kAdapterPath, kAdapterInterface, adapter,
                                      this)) < 0) {
        return fail("adapter object", r);
    }
    slots.push_back(slot);
    // Claimed after the adapter is registered, so that a client reacting to the name finds the
    // object already there. With no flags the request fails if another process owns the name,
    // instead of queueing for it.
    if ((r = sd_bus_request_name(connection, kBusName, 0)) < 0) {
        return fail("claiming org.bluez", r);
    }
    sd_bus_emit_object_added(connection, kAdapterPath);

    // Non-blocking, so neither end can hang on it; the event source only needs it to become
    // readable.
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0 || (r = sd_event_add_io(loop, &wake, wakeFd, EPOLLIN, onWake, this)) < 0) {
        return fail("wake-up", wakeFd < 0 ? -errno : r);
    }
    // Created without a real due time and switched off below; armTimer() sets the time whenever
    // the earliest job changes.
    if ((r = sd_event_add_time(loop, &timer, CLOCK_MONOTONIC, UINT64_MAX, kTimerAccuracyUs, onTimer,
                               this)) < 0) {
        return fail("timer", r);
    }
    sd_event_source_set_enabled(timer, SD_EVENT_OFF);
    // Queued before the thread starts, so the job map is not yet shared. The first tick runs as
    // soon as the loop does, and each tick queues the next.
    after(0, [this] { tick(); });
    thread = std::thread([this] {
        // Returns after onWake() asks for the exit; the teardown then runs on the thread that used
        // the objects, never beside a running callback.
        sd_event_loop(loop);
        shutDown();
    });
    return true;
}

// Must not be called from the face's own thread, since it joins it. Without a running thread only
// the descriptor is left to close, so the destructor can call it after an earlier stop().
void SimBluezFace::stop() {
    if (thread.joinable()) {
        const uint64_t one = 1;
        if (write(wakeFd, &one, sizeof(one)) < 0) {
            std::fprintf(stderr, "kv studio bluez: cannot wake the face's loop\n");
        }
        thread.join();
    }
    closeWake();
}

// Also cleans up after a start() that failed halfway: the unref calls accept null and return null,
// which leaves the members ready for another call.
void SimBluezFace::shutDown() {
    // Like a bluetoothd that goes away: the name vanishes, calls still waiting get no answer
    // from it (the bus answers them), and no object is withdrawn one by one.
    devices.clear();
    jobs.clear();
    for (auto& [sender, track] : clients) {
        sd_bus_track_unref(track);
    }
    clients.clear();
    for (sd_bus_slot* slot : slots) {
        sd_bus_slot_unref(slot);
    }
    slots.clear();
    // The sources go before the loop they belong to, and the connection is flushed and closed
    // before the last loop reference is dropped.
    timer = sd_event_source_unref(timer);
    wake = sd_event_source_unref(wake);
    if (connection != nullptr) {
        sd_bus_release_name(connection, kBusName);
        connection = sd_bus_flush_close_unref(connection);
    }
    loop = sd_event_unref(loop);
}

void SimBluezFace::closeWake() {
    // Only once the loop's thread has ended: stop() writes to it until then.
    if (wakeFd >= 0) {
        close(wakeFd);
        wakeFd = -1;
    }
}

// The counter is not read back, as the loop ends here and the descriptor is closed afterwards.
int SimBluezFace::onWake(sd_event_source*, int, uint32_t, void* face) {
    return sd_event_exit(self(face).loop, 0);
}

// Call it on the face's thread, or before that thread starts: the map has no lock. A delay of 100
// at time 5000000 is due at 5100000; jobs due at the same microsecond keep the order they were
// added in.
void SimBluezFace::after(uint32_t delayMs, std::function<void()> job) {
    jobs.emplace(now() + static_cast<uint64_t>(delayMs) * 1000u, std::move(job));
    armTimer();
}

// The map is sorted by due time, so its first key is the only time the timer needs. A one-shot
// source switches itself off when it fires and has to be armed again for the next job.
void SimBluezFace::armTimer() {
    if (timer == nullptr) {
        return;
    }
    if (jobs.empty()) {
        sd_event_source_set_enabled(timer, SD_EVENT_OFF);
        return;
    }
    sd_event_source_set_time(timer, jobs.begin()->first);
    sd_event_source_set_enabled(timer, SD_EVENT_ONESHOT);
}

int SimBluezFace::onTimer(sd_event_source*, uint64_t, void* face) {
    SimBluezFace& that = self(face);
    const uint64_t now = SimBluezFace::now();
    // Due jobs are moved out before any runs, because a job may call after() and change the map. A
    // job added with no delay therefore waits for the next firing, which keeps one that requeues
    // itself from holding the loop.
    std::vector<std::function<void()>> due;
    while (!that.jobs.empty() && that.jobs.begin()->first <= now) {
        due.push_back(std::move(that.jobs.begin()->second));
        that.jobs.erase(that.jobs.begin());
    }
    for (auto& job : due) {
        job();
    }
    that.armTimer();
    return 0;
}

SimBluezDevice* SimBluezFace::device(uint64_t address) {
    const auto found = devices.find(address);
    return found != devices.end() ? found->second.get() : nullptr;
}

void SimBluezFace::tick() {
    advertise(now());
    after(kAdvertisingIntervalMs, [this] { tick(); });
}

// The first loop handles what discovery hears, the second the ageing of known devices. While
// nobody discovers, lastSeen of an unconnected device stands still, so it ages out even with its
// bridge in reach.
void SimBluezFace::advertise(uint64_t now) {
    std::set<uint64_t> inReach;
    for (const SimBlePeer& peer : SimStudio::instance().blePeersInReach()) {
        // Recorded before the skips below, since the second loop needs the reach of connected
        // bridges too.
        inReach.insert(peer.address);
        SimBluezDevice* known = device(peer.address);
        // A connected bridge no longer advertises.
        if (discovering.empty() || (known != nullptr && known->connected())) {
            continue;
        }
        // One interested client is enough, and a client without a stored filter takes everything.
        // The device is then announced on the bus, not to that client alone.
        bool wanted = false;
        for (const std::string& client : discovering) {
            const auto filter = filters.find(client);
            wanted = wanted || filter == filters.end() ||
                     passes(filter->second, peer.name, SimBluezDevice::addressText(peer.address));
        }
        if (!wanted) {
            continue;
        }
        if (known == nullptr) {
            auto added = std::make_unique<SimBluezDevice>(*this, peer.address, peer.name);
            // A device that could not be published is destroyed here and tried again at the next
            // tick.
            if (!added->publish()) {
                continue;
            }
            known = added.get();
            devices.emplace(peer.address, std::move(added));
        } else {
            known->advertised();
        }
        known->lastSeen = now;
    }
    std::vector<uint64_t> stale;
    for (auto& [address, known] : devices) {
        const bool here = inReach.count(address) != 0;
        if (known->connected()) {
            // Kept fresh while connected, so the time until it is forgotten counts from the end of
            // the connection.
            known->lastSeen = now;
            if (here) {
                known->outOfReachSince = 0;
            } else if (known->outOfReachSince == 0) {
                // The first tick out of reach only notes the time; a bridge that comes back before
                // the timeout clears it. With 2000 ms and a tick about every 100 ms, the link
                // drops some 20 ticks later.
                known->outOfReachSince = now;
            } else if (now - known->outOfReachSince >= kSupervisionTimeoutMs * 1000ull) {
                known->linkLost();
            }
        } else if (!known->busy()) {
            // A bridge gone from the studio is forgotten at once.
            const SimBlePeer bridge = SimStudio::instance().bleGattTable(address);
            const uint64_t keepUs = bridge.found ? bridge.forgetAfterMs * 1000ull : 0;
            // With a forgetAfterMs of 3000, the device goes at the first tick at least 3000000
            // microseconds after lastSeen. One with a Connect waiting is not considered.
            if (now - known->lastSeen >= keepUs) {
                stale.push_back(address);
            }
        }
    }
    // Erased after the loop, because forget() removes entries from the map being walked.
    for (uint64_t address : stale) {
        forget(address);
    }
}

// All criteria given must hold, but one matching UUID satisfies the list.
bool SimBluezFace::passes(const SimDiscoveryFilter& filter, const std::string& name,
                          const std::string& addressText) const {
    if (filter.transport == "bredr") {
        return false;
    }
    if (!filter.uuids.empty()) {
        bool offered = false;
        for (const std::string& uuid : filter.uuids) {
            offered = offered || uuid == iotSdk::BridgeUuids::kService;
        }
        if (!offered) {
            return false;
        }
    }
    // Every bridge is heard at about -52 dBm.
    if (filter.hasRssi && filter.rssi > -52) {
        return false;
    }
    // The pattern is a case-sensitive prefix of either the name or the address text; rfind from
    // position 0 can match only at the start.
    return filter.pattern.empty() || name.rfind(filter.pattern, 0) == 0 ||
           addressText.rfind(filter.pattern, 0) == 0;
}

void SimBluezFace::forget(uint64_t address) {
    const auto found = devices.find(address);
    if (found == devices.end()) {
        return;
    }
    // Announced as gone while the object still exists; erasing then destroys it.
    found->second->withdraw();
    devices.erase(found);
}

void SimBluezFace::setDiscovering() {
    const bool now = !discovering.empty();
    if (now != discoveringShown) {
        // Set before the signal goes out, since the getter reads it for the signalled value.
        // Further clients joining or leaving a running discovery cause no signal.
        discoveringShown = now;
        sd_bus_emit_properties_changed(connection, kAdapterPath, kAdapterInterface, "Discovering",
                                       nullptr);
    }
}

// One tracker per client, however many sessions it has; it stays until the client leaves the bus,
// even after StopDiscovery.
void SimBluezFace::watchClient(const std::string& sender) {
    if (sender.empty() || clients.count(sender) != 0) {
        return;
    }
    sd_bus_track* track = nullptr;
    if (sd_bus_track_new(connection, &track, onClientGone, this) < 0) {
        return;
    }
    if (sd_bus_track_add_name(track, sender.c_str()) < 0) {
        sd_bus_track_unref(track);
        return;
    }
    clients.emplace(sender, track);
}

int SimBluezFace::onClientGone(sd_bus_track* track, void* face) {
    SimBluezFace& that = self(face);
    for (const auto& [sender, watched] : that.clients) {
        if (watched == track) {
            // Released here: a tracking object that stays empty is reported again and again.
            const std::string gone = sender;
            // Passed as a copy, because clientGone() erases the map entry that holds the name.
            // That also ends the iteration, hence the break.
            that.clientGone(gone);
            break;
        }
    }
    return 0;
}

void SimBluezFace::clientGone(const std::string& sender) {
    const auto found = clients.find(sender);
    if (found != clients.end()) {
        sd_bus_track_unref(found->second);
        clients.erase(found);
    }
    filters.erase(sender);
    discovering.erase(sender);
    // Follows the erase, so Discovering turns false if this was the last discovering client.
    setDiscovering();
    for (auto& [address, known] : devices) {
        known->clientGone(sender);
    }
}

int SimBluezFace::onStartDiscovery(sd_bus_message* call, void* face, sd_bus_error* error) {
    SimBluezFace& that = self(face);
    const std::string sender = sd_bus_message_get_sender(call);
    // A client holds at most one session; a second start without a stop is refused and changes
    // nothing.
    if (!that.discovering.insert(sender).second) {
        return sd_bus_error_set(error, "org.bluez.Error.InProgress",
                                "Operation already in progress");
    }
    that.watchClient(sender);
    that.setDiscovering();
    return sd_bus_reply_method_return(call, "");
}

int SimBluezFace::onStopDiscovery(sd_bus_message* call, void* face, sd_bus_error* error) {
    SimBluezFace& that = self(face);
    if (that.discovering.erase(sd_bus_message_get_sender(call)) == 0) {
        return sd_bus_error_set(error, "org.bluez.Error.Failed", "No discovery started");
    }
    that.setDiscovering();
    return sd_bus_reply_method_return(call, "");
}

int SimBluezFace::onSetDiscoveryFilter(sd_bus_message* call, void* face, sd_bus_error* error) {
    return self(face).setDiscoveryFilter(call, error);
}

// Builds the filter in a local and stores it only after the whole dictionary was read and checked,
// so a rejected call leaves the client's previous filter in force.
int SimBluezFace::setDiscoveryFilter(sd_bus_message* call, sd_bus_error* error) {
    SimDiscoveryFilter filter;
    bool any = false;
    if (sd_bus_message_enter_container(call, 'a', "{sv}") < 0) {
        return invalidArguments(error);
    }
    for (;;) {
        int r = sd_bus_message_enter_container(call, 'e', "sv");
        if (r < 0) {
            return invalidArguments(error);
        }
        // Zero means the end of the array, not an error.
        if (r == 0) {
            break;
        }
        const char* key = nullptr;
        if (sd_bus_message_read(call, "s", &key) < 0) {
            return invalidArguments(error);
        }
        const std::string_view name = key;
        any = true;
        if (name == "UUIDs") {
            char** uuids = nullptr;
            if (sd_bus_message_enter_container(call, 'v', "as") < 0 ||
                sd_bus_message_read_strv(call, &uuids) < 0) {
                return invalidArguments(error);
            }
            // sd-bus allocates this list for the caller, so each string and the array are freed
            // here. Lower case because passes() compares UUIDs exactly.
            for (char** uuid = uuids; uuid != nullptr && *uuid != nullptr; ++uuid) {
                filter.uuids.push_back(lower(*uuid));
                std::free(*uuid);
            }
            std::free(uuids);
            r = sd_bus_message_exit_container(call);
        } else if (name == "RSSI") {
            r = sd_bus_message_read(call, "v", "n", &filter.rssi);
            filter.hasRssi = true;
        } else if (name == "Pathloss") {
            // Read to check its type and move past it; the value has no effect on what passes()
            // lets through.
            uint16_t pathloss = 0;
            r = sd_bus_message_read(call, "v", "q", &pathloss);
        } else if (name == "Transport" || name == "Pattern") {
            const char* text = nullptr;
            r = sd_bus_message_read(call, "v", "s", &text);
            if (r >= 0) {
                (name == "Transport" ? filter.transport : filter.pattern) = text;
            }
        } else if (name == "DuplicateData" || name == "Discoverable") {
            int flag = 0;
            r = sd_bus_message_read(call, "v", "b", &flag);
        } else {
            return invalidArguments(error);
        }
        // Leaves the dictionary entry, without which the next one could not be entered.
        if (r < 0 || sd_bus_message_exit_container(call) < 0) {
            return invalidArguments(error);
        }
    }
    if (filter.transport != "auto" && filter.transport != "le" && filter.transport != "bredr") {
        return invalidArguments(error);
    }
    const std::string sender = sd_bus_message_get_sender(call);
    // An empty dictionary clears the filter, while one with any accepted key replaces the old
    // filter whole, with defaults for keys left out.
    if (any) {
        filters[sender] = filter;
        watchClient(sender);
    } else {
        filters.erase(sender);
    }
    return sd_bus_reply_method_return(call, "");
}

int SimBluezFace::onGetDiscoveryFilters(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "as", 7, "UUIDs", "RSSI", "Pathloss", "Transport",
                                      "DuplicateData", "Discoverable", "Pattern");
}

int SimBluezFace::onRemoveDevice(sd_bus_message* call, void* face, sd_bus_error* error) {
    SimBluezFace& that = self(face);
    const char* path = nullptr;
    if (sd_bus_message_read(call, "o", &path) < 0) {
        return invalidArguments(error);
    }
    for (auto& [address, known] : that.devices) {
        if (known->path() == path) {
            // The device ends its connection and waiting calls first, then forget() withdraws and
            // destroys it. The return must follow at once, as the loop's current entry no longer
            // exists.
            known->remove();
            that.forget(address);
            return sd_bus_reply_method_return(call, "");
        }
    }
    return sd_bus_error_set(error, "org.bluez.Error.DoesNotExist", "Does Not Exist");
}

} // namespace iotSdk::sim
