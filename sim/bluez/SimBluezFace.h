#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

namespace iotSdk::sim {

class SimBluezDevice;

// What one client asked SetDiscoveryFilter for; an empty filter lets every device through.
struct SimDiscoveryFilter {
    std::vector<std::string> uuids; // lower case
    bool hasRssi = false;
    int16_t rssi = 0;
    std::string transport = "auto";
    std::string pattern;
};

// The simulated studio's BlueZ face: a client of a D-Bus bus that claims org.bluez on it and
// serves the studio's Bluetooth LE bridges as bluetoothd would, with one adapter (hci0) under an
// object manager at /. Devices appear while a client discovers (InterfacesAdded of Device1, then
// an RSSI change for each further advertisement); Connect resolves the bridge service; writes
// to its write characteristic reach the studio's bridge, and the bridge's answers come back as
// Value changes of the notify characteristic. The studio's faults show as BlueZ shows them:
// errors of the calls, a Connect that fails after the bridge's unreachable delay, a connection
// that drops a supervision timeout after the bridge went out of reach. A device neither seen nor
// connected for the bridge's forgetAfter is dropped with its objects, as bluetoothd drops a
// temporary device, until discovery hears the bridge again.
//
// Everything runs on the face's own thread (its event loop); the studio is the process's one
// instance, shared with every other face loaded into the process.
class SimBluezFace {
public:
    static constexpr const char* kBusName = "org.bluez";
    static constexpr const char* kAdapterPath = "/org/bluez/hci0";
    // How often a bridge in reach advertises.
    static constexpr uint32_t kAdvertisingIntervalMs = 100;
    // How long a connection outlives its bridge going out of reach.
    static constexpr uint32_t kSupervisionTimeoutMs = 2000;

    SimBluezFace();
    ~SimBluezFace();
    SimBluezFace(const SimBluezFace&) = delete;
    SimBluezFace& operator=(const SimBluezFace&) = delete;

    // Connects to the bus at the address (empty: DBUS_SYSTEM_BUS_ADDRESS), claims org.bluez and
    // serves it from the face's thread. False, with a reason, when that fails.
    bool start(const std::string& address, std::string* error);
    // Gives the name back, drops every object and ends the thread.
    void stop();

    // The face's clock: monotonic microseconds.
    static uint64_t now();
    // For the devices, on the face's thread.
    sd_bus* bus() const { return connection; }
    // Runs the job on the face's thread after the delay.
    void after(uint32_t delayMs, std::function<void()> job);
    // The device of the address while it is known; null otherwise.
    SimBluezDevice* device(uint64_t address);
    // Once the client's unique name leaves the bus, its discovery session, filter and
    // notification sessions end.
    void watchClient(const std::string& sender);

private:
    static int adapterProperty(sd_bus* bus, const char* path, const char* interface,
                               const char* property, sd_bus_message* reply, void* face,
                               sd_bus_error* error);
    static int onTimer(sd_event_source* source, uint64_t usec, void* face);
    static int onWake(sd_event_source* source, int fd, uint32_t revents, void* face);
    static int onClientGone(sd_bus_track* track, void* face);
    static int onStartDiscovery(sd_bus_message* call, void* face, sd_bus_error* error);
    static int onStopDiscovery(sd_bus_message* call, void* face, sd_bus_error* error);
    static int onSetDiscoveryFilter(sd_bus_message* call, void* face, sd_bus_error* error);
    static int onGetDiscoveryFilters(sd_bus_message* call, void* face, sd_bus_error* error);
    static int onRemoveDevice(sd_bus_message* call, void* face, sd_bus_error* error);

    int setDiscoveryFilter(sd_bus_message* call, sd_bus_error* error);
    void tick();
    void advertise(uint64_t now);
    bool passes(const SimDiscoveryFilter& filter, const std::string& name,
                const std::string& addressText) const;
    void setDiscovering();
    void forget(uint64_t address);
    void clientGone(const std::string& sender);
    void armTimer();
    void shutDown();
    void closeWake();

    sd_bus* connection = nullptr;
    sd_event* loop = nullptr;
    sd_event_source* timer = nullptr;
    sd_event_source* wake = nullptr;
    int wakeFd = -1;
    std::vector<sd_bus_slot*> slots;
    std::thread thread;

    std::multimap<uint64_t, std::function<void()>> jobs; // by due time, monotonic microseconds
    std::map<uint64_t, std::unique_ptr<SimBluezDevice>> devices;
    std::map<std::string, SimDiscoveryFilter> filters; // by client
    std::set<std::string> discovering;                 // clients with a discovery session
    std::map<std::string, sd_bus_track*> clients;
    bool discoveringShown = false;
};

} // namespace iotSdk::sim
