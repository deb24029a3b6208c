// The Bluetooth LE platform layer mapped onto the simulated studio's BLE bridges; nothing else
// lives here. Built under the platform library's own file name, so that the BLE bridge
// libraries, unchanged, load it in place of the default one (LD_LIBRARY_PATH); the bridges,
// their radio and the flash units are the studio's, the same that the simulated hidapi reaches.
//
// As on a real stack, every operation completes by a continuation on the layer's own threads,
// events arrive on those threads, advertisements repeat while a watcher runs, uncached lookups
// ask the device again and operations on a bridge out of reach fail after a bounded time.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ble/BlePlatform.h"
#include "platform/ble/support/AdvertisementWatcherEvents.h"
#include "platform/ble/support/AsyncOperationSource.h"
#include "platform/ble/support/CharacteristicEvents.h"
#include "platform/ble/support/DeviceWatcherEvents.h"
#include "platform/ble/support/FixedDeviceInformation.h"
#include "platform/ble/support/PlatformThreads.h"
#include "sim/studio/SimStudio.h"
#include "wire/BridgeUuids.h"

namespace iotBtWindows::ble {

namespace {

using iotSdk::sim::SimBlePeer;
using iotSdk::sim::SimGattAnswer;
using iotSdk::sim::SimGattOutcome;
using iotSdk::sim::SimStudio;
using support::makeOperation;

// How often a bridge in reach advertises, and how often a device watcher looks again.
constexpr std::chrono::milliseconds kAdvertisingInterval{100};
constexpr std::chrono::milliseconds kWatchInterval{100};
// The error code of a GATT operation that raises an error.
constexpr int32_t kGattErrorCode = static_cast<int32_t>(0x80650000u);
constexpr uint8_t kFlagsSection = 0x01;
constexpr uint8_t kServiceUuidsSection = 0x07; // complete list of 128-bit service UUIDs
constexpr uint8_t kCompleteLocalNameSection = 0x09;
constexpr uint8_t kGeneralDiscoverable = 0x06;
// The Generic Access service and its Device Name characteristic, which every device offers
// before the bridge service.
constexpr Guid kGenericAccess{
    0x00001800, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5f, 0x9b, 0x34, 0xfb}};
constexpr Guid kDeviceName{
    0x00002a00, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5f, 0x9b, 0x34, 0xfb}};

// The bridge service and its two characteristics.
using iotSdk::BridgeUuids;
constexpr Guid kBridgeService = BridgeUuids::guid<Guid>(BridgeUuids::kService);
constexpr Guid kWriteCharacteristic = BridgeUuids::guid<Guid>(BridgeUuids::kWriteCharacteristic);
constexpr Guid kNotifyCharacteristic = BridgeUuids::guid<Guid>(BridgeUuids::kNotifyCharacteristic);

support::PlatformThreads& layerThreads() {
    // Never destroyed: watchers and completions may still run while the process exits.
    static support::PlatformThreads* threads = new support::PlatformThreads();
    return *threads;
}

SimStudio& studio() { return SimStudio::instance(); }

// Runs the job on a layer thread, after a delay.
void runLater(uint32_t delayMs, std::function<void()> job) {
    layerThreads().post([delayMs, job = std::move(job)] {
        if (delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        }
        job();
    });
}

template <typename T>
AsyncOperationPtr<T> completeLater(uint32_t delayMs, T value) {
    auto operation = makeOperation<T>(layerThreads());
    runLater(delayMs, [operation, value = std::move(value)]() mutable {
        operation->complete(std::move(value));
    });
    return operation;
}

AsyncOperationPtr<GattCommunicationStatus> finishGatt(const SimGattAnswer& answer) {
    auto operation = makeOperation<GattCommunicationStatus>(layerThreads());
    const SimGattOutcome outcome = answer.outcome;
    runLater(answer.delayMs, [operation, outcome] {
        switch (outcome) {
        case SimGattOutcome::Success:
            operation->complete(GattCommunicationStatus::Success);
            break;
        case SimGattOutcome::Failed:
            operation->complete(GattCommunicationStatus::ProtocolError);
            break;
        case SimGattOutcome::Unreachable:
            operation->complete(GattCommunicationStatus::Unreachable);
            break;
        case SimGattOutcome::Error:
            operation->fail(PlatformError(kGattErrorCode, "the GATT operation failed"));
            break;
        }
    });
    return operation;
}

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::wstring guidText(const Guid& guid) {
    wchar_t text[40] = {};
    std::swprintf(text, 40, L"%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", guid.data1,
                  guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2],
                  guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

// The UUID as it travels in an advertisement: its 16 bytes, least significant first.
Buffer guidBytes(const Guid& guid) {
    Buffer bytes(16);
    for (int i = 0; i < 8; ++i) {
        bytes[static_cast<size_t>(i)] = guid.data4[7 - i];
    }
    bytes[8] = static_cast<uint8_t>(guid.data3);
    bytes[9] = static_cast<uint8_t>(guid.data3 >> 8);
    bytes[10] = static_cast<uint8_t>(guid.data2);
    bytes[11] = static_cast<uint8_t>(guid.data2 >> 8);
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(12 + i)] = static_cast<uint8_t>(guid.data1 >> (8 * i));
    }
    return bytes;
}

class SimCharacteristic;

// The notifications of one bridge, delivered in order, one at a time, on a layer thread, to
// every notify characteristic object made for it that is still alive.
class NotificationHub {
public:
    static NotificationHub& of(uint64_t address) {
        static std::mutex mapMutex;
        static auto* hubs = new std::map<uint64_t, std::unique_ptr<NotificationHub>>();
        std::lock_guard<std::mutex> lock(mapMutex);
        std::unique_ptr<NotificationHub>& hub = (*hubs)[address];
        if (hub == nullptr) {
            hub = std::make_unique<NotificationHub>();
        }
        return *hub;
    }

    void listen(const std::shared_ptr<SimCharacteristic>& characteristic) {
        std::lock_guard<std::mutex> lock(mutex);
        std::erase_if(listeners, [](const auto& weak) { return weak.expired(); });
        listeners.push_back(characteristic);
    }

    void deliver(std::vector<std::vector<uint8_t>> values) {
        if (values.empty()) {
            return;
        }
        bool start = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& value : values) {
                pending.push_back(std::move(value));
            }
            start = !draining;
            draining = true;
        }
        if (start) {
            layerThreads().post([this] { drain(); });
        }
    }

private:
    void drain();

    std::mutex mutex;
    std::vector<std::weak_ptr<SimCharacteristic>> listeners;
    std::deque<Buffer> pending;
    bool draining = false;
};

enum class Role { Write, Notify, Other };

class SimCharacteristic : public support::CharacteristicEvents {
public:
    SimCharacteristic(uint64_t address, Guid uuid, Role role)
        : CharacteristicEvents(uuid), address(address), role(role) {}

    static std::shared_ptr<SimCharacteristic> make(uint64_t address, Guid uuid, Role role) {
        auto characteristic = std::make_shared<SimCharacteristic>(address, uuid, role);
        if (role == Role::Notify) {
            NotificationHub::of(address).listen(characteristic);
        }
        return characteristic;
    }

    AsyncOperationPtr<GattCommunicationStatus> writeValueAsync(const Buffer& value,
                                                               GattWriteOption option) override {
        if (role != Role::Write) {
            return finishGatt(SimGattAnswer{SimGattOutcome::Failed, 0, {}});
        }
        SimGattAnswer answer = studio().bleWrite(address, value.data(), value.size(),
                                                 option == GattWriteOption::WriteWithResponse);
        NotificationHub::of(address).deliver(std::move(answer.notifications));
        return finishGatt(answer);
    }

    AsyncOperationPtr<GattCommunicationStatus>
    writeClientCharacteristicConfigurationDescriptorAsync(
        GattClientCharacteristicConfigurationDescriptorValue value) override {
        if (role != Role::Notify) {
            return finishGatt(SimGattAnswer{SimGattOutcome::Failed, 0, {}});
        }
        return finishGatt(studio().bleWriteDescriptor(address, static_cast<uint16_t>(value)));
    }

    void raise(const Buffer& value) { valueChanged.raise(*this, GattValueChangedEventArgs{value}); }

private:
    const uint64_t address;
    const Role role;
};

void NotificationHub::drain() {
    for (;;) {
        Buffer value;
        std::vector<std::shared_ptr<SimCharacteristic>> targets;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (pending.empty()) {
                draining = false;
                return;
            }
            value = std::move(pending.front());
            pending.pop_front();
            for (const auto& weak : listeners) {
                if (auto target = weak.lock()) {
                    targets.push_back(std::move(target));
                }
            }
        }
        for (const auto& target : targets) {
            target->raise(value);
        }
    }
}

// The answers of one object's GATT lookups: an uncached lookup (or the first) asks the device and
// fills a new result; a cached one gives the last successful result at once.
template <typename Result>
class CachedLookup {
public:
    template <typename Fill>
    AsyncOperationPtr<Result> run(uint64_t address, BluetoothCacheMode cacheMode, Fill fill) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (cacheMode == BluetoothCacheMode::Cached && cached) {
                return completeLater(0, cachedResult);
            }
        }
        const SimGattAnswer answer = studio().bleGattLookup(address);
        Result result;
        if (answer.outcome == SimGattOutcome::Success) {
            result.status = GattCommunicationStatus::Success;
            fill(result);
            std::lock_guard<std::mutex> lock(mutex);
            cached = true;
            cachedResult = result;
        } else {
            result.status = GattCommunicationStatus::Unreachable;
        }
        return completeLater(answer.delayMs, result);
    }

private:
    std::mutex mutex;
    bool cached = false;
    Result cachedResult;
};

// One service of a bridge's GATT table. An uncached lookup asks the device and makes new
// characteristic objects; a cached one gives those of the last lookup at once.
class SimService : public GattDeviceService {
public:
    SimService(uint64_t address, Guid uuid) : address(address), uuid_(uuid) {}

    Guid uuid() const override { return uuid_; }

    AsyncOperationPtr<GattCharacteristicsResult> getCharacteristicsAsync(
        BluetoothCacheMode cacheMode) override {
        return lookups.run(address, cacheMode, [this](GattCharacteristicsResult& result) {
            result.characteristics = table();
        });
    }

    std::vector<GattCharacteristicPtr> getCharacteristics(const Guid& uuid) override {
        return support::characteristicsWithUuid(table(), uuid);
    }

private:
    // New objects for the characteristics the table offers now.
    std::vector<GattCharacteristicPtr> table() const {
        std::vector<GattCharacteristicPtr> characteristics;
        if (uuid_ == kGenericAccess) {
            characteristics.push_back(SimCharacteristic::make(address, kDeviceName, Role::Other));
            return characteristics;
        }
        characteristics.push_back(
            SimCharacteristic::make(address, kWriteCharacteristic, Role::Write));
        if (studio().bleGattTable(address).notifyCharacteristic) {
            characteristics.push_back(
                SimCharacteristic::make(address, kNotifyCharacteristic, Role::Notify));
        }
        return characteristics;
    }

    const uint64_t address;
    const Guid uuid_;
    CachedLookup<GattCharacteristicsResult> lookups;
};

DeviceInformationPtr informationOf(const SimBlePeer& peer) {
    return std::make_shared<support::FixedDeviceInformation>(wide(peer.name), wide(peer.deviceId));
}

class SimDevice : public BluetoothLEDevice {
public:
    explicit SimDevice(const SimBlePeer& peer)
        : address(peer.address), information(informationOf(peer)) {}

    uint64_t bluetoothAddress() const override { return address; }
    DeviceInformationPtr deviceInformation() const override { return information; }

    AsyncOperationPtr<GattDeviceServicesResult> getGattServicesAsync(
        BluetoothCacheMode cacheMode) override {
        return lookups.run(address, cacheMode, [this](GattDeviceServicesResult& result) {
            result.services.push_back(std::make_shared<SimService>(address, kGenericAccess));
            result.services.push_back(std::make_shared<SimService>(address, kBridgeService));
        });
    }

private:
    const uint64_t address;
    const DeviceInformationPtr information;
    CachedLookup<GattDeviceServicesResult> lookups;
};

// A loop on a layer thread while its owner runs: each start begins a new generation, and a
// loop of an earlier generation, or of an owner that is gone, ends.
class RunningLoop {
public:
    // Starts a new generation; false when one runs already.
    bool start(uint64_t* generation) {
        std::lock_guard<std::mutex> lock(mutex);
        if (running) {
            return false;
        }
        running = true;
        *generation = ++current;
        return true;
    }
    // Ends the running generation; false when none ran.
    bool stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!running) {
                return false;
            }
            running = false;
            ++current;
        }
        changed.notify_all();
        return true;
    }
    bool runs(uint64_t generation) {
        std::lock_guard<std::mutex> lock(mutex);
        return running && current == generation;
    }
    // Waits one interval; false when the generation ended meanwhile.
    bool pause(uint64_t generation, std::chrono::milliseconds interval) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, interval, [&] { return !running || current != generation; });
        return running && current == generation;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    uint64_t current = 0;
};

// Runs owner->pass() on a layer thread until the generation ends or the owner is released.
template <typename Owner>
void runLoop(const std::shared_ptr<Owner>& owner, uint64_t generation,
             std::chrono::milliseconds interval) {
    std::weak_ptr<Owner> weak = owner;
    layerThreads().post([weak, generation, interval] {
        for (;;) {
            std::shared_ptr<Owner> self = weak.lock();
            if (self == nullptr || !self->loop.runs(generation)) {
                return;
            }
            self->pass(generation);
            if (!self->loop.pause(generation, interval)) {
                return;
            }
        }
    });
}

class SimAdvertisementWatcher : public support::AdvertisementWatcherEvents {
public:
    void start() override {
        uint64_t generation = 0;
        if (loop.start(&generation)) {
            runLoop(std::static_pointer_cast<SimAdvertisementWatcher>(shared_from_this()),
                    generation, kAdvertisingInterval);
        }
    }
    void stop() override {
        if (loop.stop()) {
            raiseStopped(layerThreads());
        }
    }

    // One advertisement of every bridge in reach.
    void pass(uint64_t generation) {
        for (const SimBlePeer& peer : studio().blePeersInReach()) {
            if (!loop.runs(generation)) {
                return;
            }
            BluetoothLEAdvertisementReceivedEventArgs args;
            args.bluetoothAddress = peer.address;
            auto& sections = args.advertisement.dataSections;
            sections.push_back({kFlagsSection, {kGeneralDiscoverable}});
            sections.push_back({kServiceUuidsSection, guidBytes(kBridgeService)});
            if (!peer.name.empty()) {
                sections.push_back(
                    {kCompleteLocalNameSection, Buffer(peer.name.begin(), peer.name.end())});
            }
            received.raise(*this, args);
        }
    }

    RunningLoop loop;
};

// Reports the bridges in reach that offer the service of its selector: Added for each one found
// (again after a restart), Removed when one goes out of reach, EnumerationCompleted once the
// first pass is done.
class SimDeviceWatcher : public support::DeviceWatcherEvents {
public:
    explicit SimDeviceWatcher(bool bridgeSelector) : bridgeSelector(bridgeSelector) {}

    void start() override {
        uint64_t generation = 0;
        if (loop.start(&generation)) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                reported.clear();
                enumerated = false;
            }
            runLoop(std::static_pointer_cast<SimDeviceWatcher>(shared_from_this()), generation,
                    kWatchInterval);
        }
    }
    void stop() override {
        if (loop.stop()) {
            raiseStopped(layerThreads());
        }
    }

    void pass(uint64_t generation) {
        std::vector<SimBlePeer> visible;
        if (bridgeSelector) {
            visible = studio().blePeersInReach();
        }
        std::vector<SimBlePeer> appeared;
        std::vector<std::string> gone;
        bool completes = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::set<std::string> now;
            for (const SimBlePeer& peer : visible) {
                now.insert(peer.deviceId);
                if (reported.insert(peer.deviceId).second) {
                    appeared.push_back(peer);
                }
            }
            for (auto it = reported.begin(); it != reported.end();) {
                if (now.count(*it) == 0) {
                    gone.push_back(*it);
                    it = reported.erase(it);
                } else {
                    ++it;
                }
            }
            completes = !enumerated;
            enumerated = true;
        }
        for (const SimBlePeer& peer : appeared) {
            if (loop.runs(generation)) {
                added.raise(*this, informationOf(peer));
            }
        }
        for (const std::string& id : gone) {
            if (loop.runs(generation)) {
                removed.raise(*this, DeviceInformationUpdate{wide(id)});
            }
        }
        if (completes && loop.runs(generation)) {
            enumerationCompleted.raise(*this);
        }
    }

    RunningLoop loop;

private:
    const bool bridgeSelector;
    std::mutex mutex;
    std::set<std::string> reported;
    bool enumerated = false;
};

} // namespace

std::shared_ptr<BluetoothLEAdvertisementWatcher> BluetoothLEAdvertisementWatcher::create() {
    return std::make_shared<SimAdvertisementWatcher>();
}

AsyncOperationPtr<BluetoothLEDevicePtr> BluetoothLEDevice::fromBluetoothAddressAsync(
    uint64_t address) {
    uint32_t delayMs = 0;
    const SimBlePeer peer = studio().bleLookup(address, &delayMs);
    return completeLater<BluetoothLEDevicePtr>(
        delayMs, peer.found ? std::make_shared<SimDevice>(peer) : nullptr);
}

AsyncOperationPtr<GattDeviceServicePtr> GattDeviceService::fromIdAsync(
    const std::wstring& deviceId) {
    uint32_t delayMs = 0;
    const SimBlePeer peer = studio().bleLookupById(narrow(deviceId), &delayMs);
    return completeLater<GattDeviceServicePtr>(
        delayMs, peer.found ? std::make_shared<SimService>(peer.address, kBridgeService) : nullptr);
}

std::wstring GattDeviceService::getDeviceSelectorFromUuid(const Guid& serviceUuid) {
    return L"System.Devices.InterfaceClassGuid:=\"{" + guidText(serviceUuid) +
           L"}\" AND System.Devices.InterfaceEnabled:=System.StructuredQueryType.Boolean#True";
}

std::shared_ptr<DeviceWatcher> DeviceInformation::createWatcher(const std::wstring& selector) {
    return std::make_shared<SimDeviceWatcher>(
        selector == GattDeviceService::getDeviceSelectorFromUuid(kBridgeService));
}

} // namespace iotBtWindows::ble
