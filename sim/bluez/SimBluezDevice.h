#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <systemd/sd-bus.h>

namespace iotSdk::sim {

class SimBluezFace;

// One studio BLE bridge as BlueZ shows it: a Device1 object under the adapter and, while
// connected with its services resolved, the bridge service with its write characteristic, its
// notify characteristic and that one's Client Characteristic Configuration descriptor. Lives on
// the face's thread; the calls and jobs about it find it again by address.
class SimBluezDevice {
public:
    SimBluezDevice(SimBluezFace& face, uint64_t address, std::string name);
    ~SimBluezDevice();
    SimBluezDevice(const SimBluezDevice&) = delete;
    SimBluezDevice& operator=(const SimBluezDevice&) = delete;

    // "C0:FF:EE:5A:10:01" and /org/bluez/hci0/dev_C0_FF_EE_5A_10_01.
    static std::string addressText(uint64_t address);
    static std::string pathOf(uint64_t address);

    uint64_t address() const { return address_; }
    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }
    bool connected() const { return isConnected; }
    bool busy() const { return !pendingConnects.empty(); }

    // Registers Device1 and announces it (InterfacesAdded).
    bool publish();
    // Announces that it is gone (InterfacesRemoved), its services first.
    void withdraw();
    // Removed by a client (RemoveDevice): disconnects, and a Connect waiting fails.
    void remove();
    // One more advertisement heard: a new RSSI, announced.
    void advertised();
    // The connection ended by itself (link loss): services gone, Connected false.
    void linkLost();
    // A client left the bus: its notification session ends.
    void clientGone(const std::string& sender);

    // When it went out of reach while connected (monotonic microseconds; 0: in reach), and when
    // it was last seen or connected.
    uint64_t outOfReachSince = 0;
    uint64_t lastSeen = 0;

private:
    static int deviceProperty(sd_bus* bus, const char* path, const char* interface,
                              const char* property, sd_bus_message* reply, void* device,
                              sd_bus_error* error);
    static int gattProperty(sd_bus* bus, const char* path, const char* interface,
                            const char* property, sd_bus_message* reply, void* device,
                            sd_bus_error* error);
    static int onConnect(sd_bus_message* call, void* device, sd_bus_error* error);
    static int onDisconnect(sd_bus_message* call, void* device, sd_bus_error* error);
    static int onNotSupported(sd_bus_message* call, void* device, sd_bus_error* error);
    static int onWriteValue(sd_bus_message* call, void* device, sd_bus_error* error);
    static int onReadValue(sd_bus_message* call, void* device, sd_bus_error* error);
    static int onStartNotify(sd_bus_message* call, void* device, sd_bus_error* error);
    static int onStopNotify(sd_bus_message* call, void* device, sd_bus_error* error);

    int connect(sd_bus_message* call, sd_bus_error* error);
    int writeValue(sd_bus_message* call, sd_bus_error* error);
    int startNotify(sd_bus_message* call, sd_bus_error* error);
    int stopNotify(sd_bus_message* call, sd_bus_error* error);
    // The services resolved (or the bridge gone meanwhile) after a Connect.
    void resolve();
    // Answers every Connect waiting: success with a null name, else that error.
    void failConnects(const char* name, const char* message);
    // One notification of the bridge, to the clients that started notifications.
    void notify(const std::vector<uint8_t>& value);
    // After a session ended: with none left, notifications are turned off on the bridge.
    void endNotifying();
    void publishServices();
    void withdrawServices();
    void closeLink();
    void changed(const char* path, const char* interface, const char* property);

    SimBluezFace& face;
    const uint64_t address_;
    const std::string path_;
    const std::string name_;
    std::string servicePath;
    std::string writePath;
    std::string notifyPath;
    std::string descriptorPath;

    sd_bus_slot* deviceSlot = nullptr;
    std::vector<std::pair<std::string, sd_bus_slot*>> serviceObjects; // in publishing order
    std::vector<sd_bus_message*> pendingConnects;
    uint64_t attempt = 0; // changes with every Connect and every end of a connection
    bool isConnected = false;
    bool servicesResolved = false;
    bool hasNotifyCharacteristic = true;
    int16_t rssi = -52;
    std::vector<uint8_t> notifyValue;
    std::set<std::string> notifyClients;
    std::set<std::string> notifyStarting;
};

} // namespace iotSdk::sim
