#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ble/BleTypes.h"
#include "platform/ble/bluez/BluezBus.h"
#include "platform/ble/bluez/BluezDeviceListener.h"
#include "platform/ble/bluez/BluezDeviceRecord.h"
#include "platform/ble/bluez/BluezLink.h"
#include "platform/ble/bluez/BluezMessage.h"
#include "platform/ble/bluez/BluezValue.h"
#include "platform/ble/bluez/BluezValueListener.h"
#include "platform/ble/support/AsyncOperationSource.h"

namespace iotBtWindows::ble::bluez {

// BlueZ as the layer sees it over the system bus: its adapters and devices (kept from
// GetManagedObjects and the signals that follow), discovery while any watcher runs or a device
// that lookups missed is sought, the connections the layer's objects hold, and the Value changes
// of characteristics. Every member runs on the bus thread (post jobs there through BluezBus).
// BlueZ may be absent, appear or go away at any time; the bus itself may be missing or lost.
//
// BlueZ keeps a device that is neither paired nor connected only for a while after it was last
// seen (bluetoothd's TemporaryTimeout), and only discovery brings it back. So a lookup that finds
// no device with its address seeks it: discovery runs (shared with the watchers', one session
// with one filter) until a device with the address appears, or until kSeekFor after the last
// miss. The lookup itself waits for the device only as long as discovery may take to hear it,
// at most kFindWait; a later attempt finds a device that appears after that.
class BluezWorld : public BluezBusClient {
public:
    // The state of GetManagedObjects as one lookup found it.
    struct Snapshot {
        bool ok = false;
        bool absent = false;    // no BlueZ on the bus (or no bus)
        bool malformed = false; // BlueZ answered with a reply the layer does not understand
        std::string error;      // when not ok
        BluezObjects objects;
    };
    using SnapshotHandler = std::function<void(const Snapshot& snapshot)>;

    // The end of opening a device: found and connected with its services resolved, not known,
    // or failed (the text says why).
    struct Opened {
        enum class Result { Connected, NotFound, Failed } result = Result::NotFound;
        std::string path;
        std::shared_ptr<BluezLink> link;
        std::string error;
    };
    using OpenHandler = std::function<void(const Opened& opened)>;
    using DeviceMatch = std::function<bool(const std::string& path, const BluezInterfaces& object)>;

    static constexpr const char* kDevice = "org.bluez.Device1";
    static constexpr const char* kAdapter = "org.bluez.Adapter1";
    static constexpr const char* kService = "org.bluez.GattService1";
    static constexpr const char* kCharacteristic = "org.bluez.GattCharacteristic1";
    // How often a watcher without a system bus looks for one again.
    static constexpr std::chrono::milliseconds kReconnectInterval{2000};

    // The one world of the process; safe from any thread (it is made on first use).
    static BluezWorld& instance();
    // Runs the job on the bus thread with the world.
    static void post(std::function<void(BluezWorld& world)> job);

    // Watching: listeners are told the devices known now, then every change; with discovery,
    // every adapter discovers (LE, duplicates reported) while any such listener is watching.
    void watch(const std::shared_ptr<BluezDeviceListener>& listener, bool discovery);
    void unwatch(const BluezDeviceListener* listener, bool discovery);

    // A fresh GetManagedObjects (the world's own view is brought up to date with it).
    void fetchObjects(SnapshotHandler handler);
    // From any thread: an operation whose result fill(objects, result) makes of a fresh object
    // list with status Success; the layer's error when BlueZ's answer is not understood, and
    // Result's default (Unreachable) when there is no answer.
    template <typename Result, typename Fill>
    static AsyncOperationPtr<Result> lookup(Fill fill) {
        auto operation = support::makeOperation<Result>(BluezBus::threads());
        post([operation, fill](BluezWorld& world) {
            world.fetchObjects([operation, fill](const Snapshot& snapshot) {
                Result result;
                if (snapshot.malformed) {
                    operation->fail(PlatformError(BluezMessage::kErrorCode, snapshot.error));
                    return;
                }
                if (snapshot.ok) {
                    result.status = GattCommunicationStatus::Success;
                    fill(snapshot.objects, result);
                }
                operation->complete(std::move(result));
            });
        });
        return operation;
    }
    // Finds the device (the first that matches), connects it and waits for its services. When
    // none matches, the device with the address (unless 0) is sought; should it appear within
    // the lookup's wait, that one is opened.
    void open(DeviceMatch match, uint64_t address, OpenHandler handler);
    // Ends every search for devices that lookups missed (the libraries' release), and answers
    // the lookups still waiting with nothing.
    void endSeeking();
    // A wish to keep the device's link; BluezLink's destructor gives it back.
    std::shared_ptr<BluezLink> hold(const std::string& path);
    void release(const std::string& path);
    // The characteristic object's Value changes reach the listener while it lives.
    void listenValue(const std::string& path, const std::weak_ptr<BluezValueListener>& listener);

    // BluezBusClient
    void busOpened() override;
    void busLost() override;
    void signal(sd_bus_message* message) override;

private:
    struct Watcher {
        std::weak_ptr<BluezDeviceListener> listener;
        const BluezDeviceListener* key = nullptr;
        bool enumerated = false;
    };
    struct Opening {
        uint64_t id = 0;
        bool connectReplied = false;
        OpenHandler handler;
        std::shared_ptr<BluezLink> link;
    };
    struct Waiter {
        uint64_t id = 0;
        uint64_t address = 0;
        OpenHandler handler;
    };
    struct Seek {
        std::chrono::steady_clock::time_point until;
        uint64_t generation = 0;
    };
    struct Discovery {
        uint64_t generation = 0;
        bool running = false; // BlueZ said it discovers
        std::chrono::steady_clock::time_point since;
    };
    struct LinkState {
        int holds = 0;
        uint64_t generation = 0;
        bool disconnecting = false;
        std::vector<std::function<void()>> afterDisconnect;
    };
    enum class View { Unknown, Loading, Ready };
    // Where a device's properties come from: a whole lookup, a new object, or a change.
    enum class Source { Snapshot, Added, Changed };

    BluezWorld();

    BluezBus& bus() { return BluezBus::instance(); }
    void refresh();
    void apply(const BluezObjects& objects);
    void vanish(const std::string& why);
    void addAdapter(const std::string& path, const BluezProperties& properties);
    void removeAdapter(const std::string& path);
    void updateDevice(const std::string& path, const BluezProperties& changed,
                      const std::vector<std::string>& invalidated, Source source);
    void removeDevice(std::string path, const std::string& why);
    void tellEnumerated();
    template <typename Tell>
    void tellListeners(Tell tell);

    bool wantsDiscovery() const { return discoveryUsers > 0 || !sought.empty(); }
    void startDiscoveryEverywhere();
    void startDiscovery(const std::string& adapter);
    void stopUnwantedDiscovery();
    void stopDiscovery();
    void scheduleReconnect();

    void seek(uint64_t address, OpenHandler handler);
    void scheduleSeekEnd(uint64_t address, uint64_t generation,
                         std::chrono::steady_clock::duration delay);
    void foundSought(const BluezDeviceRecord& device);
    void answerWaiters();

    void connectPath(const std::string& path, OpenHandler handler);
    void onConnectReply(const std::string& path, uint64_t id, sd_bus_message* reply);
    void finishOpenings(std::string path, const std::function<bool(const Opening&)>& which,
                        Opened::Result result, const std::string& error);
    void disconnectUnheld(const std::string& path, uint64_t generation);

    int onInterfacesAdded(sd_bus_message* message);
    int onInterfacesRemoved(sd_bus_message* message);
    int onPropertiesChanged(sd_bus_message* message);
    int onNameOwnerChanged(sd_bus_message* message);

    View view = View::Unknown;
    std::map<std::string, bool> adapters;         // path -> powered
    std::map<std::string, Discovery> discovering; // adapters this layer started discovery on
    uint64_t lastDiscovery = 0;
    std::map<uint64_t, Seek> sought; // by address
    uint64_t lastSeek = 0;
    std::vector<Waiter> waiters;
    uint64_t lastWaiter = 0;
    std::map<std::string, BluezDeviceRecord> devices;
    std::vector<Watcher> watchers;
    int discoveryUsers = 0;
    bool reconnectScheduled = false;
    std::map<std::string, std::vector<Opening>> openings;
    uint64_t lastOpening = 0;
    std::map<std::string, LinkState> links;
    std::map<std::string, std::vector<std::weak_ptr<BluezValueListener>>> valueListeners;
    std::set<std::string> reportedMalformed;
};

} // namespace iotBtWindows::ble::bluez
