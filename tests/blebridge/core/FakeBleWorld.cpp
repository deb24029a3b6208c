// The fake platform layer: the layer's five factories and the objects behind them, over the
// test world of FakeBleWorld.h. Linked into tests in place of the platform library.

#include "FakeBleWorld.h"

#include <atomic>

#include "blebridge/core/BridgeService.h"
#include "platform/ble/support/AdvertisementWatcherEvents.h"
#include "platform/ble/support/AsyncOperationSource.h"
#include "platform/ble/support/CharacteristicEvents.h"
#include "platform/ble/support/FixedDeviceInformation.h"

namespace fakeBleWorld {

using ble::support::makeOperation;
using ble::support::runAndWait;
using iotBtWindows::BridgeService;

namespace {

class FakeCharacteristic : public ble::support::CharacteristicEvents {
public:
    FakeCharacteristic(
        uint64_t address, ble::Guid uuid,
        ble::GattCommunicationStatus notifyStatus = ble::GattCommunicationStatus::Success)
        : CharacteristicEvents(uuid), address(address), notifyStatus(notifyStatus) {}

    ble::AsyncOperationPtr<ble::GattCommunicationStatus> writeValueAsync(
        const ble::Buffer& value, ble::GattWriteOption option) override {
        World& world = World::instance();
        GattWrite write;
        write.address = address;
        write.withoutResponse = option == ble::GattWriteOption::WriteWithoutResponse;
        write.bytes = value;
        write.started = std::chrono::steady_clock::now();
        auto status = ble::GattCommunicationStatus::Success;
        bool raise = false;
        world.recordWrite(GattWrite{address, write.withoutResponse, {}, {}}, &status, &raise);
        if (raise) {
            throw ble::PlatformError(-1, "write failed");
        }
        auto operation = makeOperation<ble::GattCommunicationStatus>(world.threads());
        world.threads().post([operation, write, status]() mutable {
            write.thread = std::this_thread::get_id();
            World::instance().recordWrite(std::move(write), nullptr, nullptr);
            operation->complete(status);
        });
        return operation;
    }

    ble::AsyncOperationPtr<ble::GattCommunicationStatus>
    writeClientCharacteristicConfigurationDescriptorAsync(
        ble::GattClientCharacteristicConfigurationDescriptorValue value) override {
        World& world = World::instance();
        auto operation = makeOperation<ble::GattCommunicationStatus>(world.threads());
        const uint64_t target = address;
        const auto status = value == ble::GattClientCharacteristicConfigurationDescriptorValue::None
                                ? ble::GattCommunicationStatus::Success
                                : notifyStatus;
        auto completion = [operation, target, value, status] {
            World::instance().recordDescriptorWrite(DescriptorWrite{target, value});
            operation->complete(status);
        };
        if (value == ble::GattClientCharacteristicConfigurationDescriptorValue::None) {
            // Disabling is never held: a disconnect waits for it.
            world.threads().post(completion);
        } else {
            world.complete(GattStep::EnableNotify, address, ble::BluetoothCacheMode::Uncached,
                           completion);
        }
        return operation;
    }

    const uint64_t address;
    const ble::GattCommunicationStatus notifyStatus;
};

class FakeService : public ble::GattDeviceService {
public:
    FakeService(uint64_t address, std::vector<std::shared_ptr<FakeCharacteristic>> characteristics,
                ble::GattCommunicationStatus status)
        : address(address), characteristics(std::move(characteristics)), status(status) {}

    ble::Guid uuid() const override { return BridgeService::service; }

    ble::AsyncOperationPtr<ble::GattCharacteristicsResult> getCharacteristicsAsync(
        ble::BluetoothCacheMode mode) override {
        auto operation = makeOperation<ble::GattCharacteristicsResult>(World::instance().threads());
        ble::GattCharacteristicsResult result;
        result.status = status;
        result.characteristics.assign(characteristics.begin(), characteristics.end());
        World::instance().complete(GattStep::Characteristics, address, mode,
                                   [operation, result] { operation->complete(result); });
        return operation;
    }

    std::vector<ble::GattCharacteristicPtr> getCharacteristics(const ble::Guid& uuid) override {
        return ble::support::characteristicsWithUuid(characteristics, uuid);
    }

    const uint64_t address;
    const std::vector<std::shared_ptr<FakeCharacteristic>> characteristics;
    const ble::GattCommunicationStatus status;
};

class FakeDevice : public ble::BluetoothLEDevice {
public:
    FakeDevice(uint64_t address, ble::DeviceInformationPtr information,
               std::vector<ble::GattDeviceServicePtr> services, ble::GattCommunicationStatus status,
               bool raise)
        : address(address),
          information(std::move(information)),
          services(std::move(services)),
          status(status),
          raise(raise) {}

    uint64_t bluetoothAddress() const override { return address; }
    ble::DeviceInformationPtr deviceInformation() const override { return information; }

    ble::AsyncOperationPtr<ble::GattDeviceServicesResult> getGattServicesAsync(
        ble::BluetoothCacheMode mode) override {
        auto operation = makeOperation<ble::GattDeviceServicesResult>(World::instance().threads());
        ble::GattDeviceServicesResult result;
        result.status = status;
        result.services = services;
        const bool failing = raise;
        World::instance().recordServiceLookup(operation);
        World::instance().complete(GattStep::Services, address, mode, [operation, result, failing] {
            if (failing) {
                operation->fail(ble::PlatformError(-2, "services lookup failed"));
            } else {
                operation->complete(result);
            }
        });
        return operation;
    }

private:
    const uint64_t address;
    const ble::DeviceInformationPtr information;
    const std::vector<ble::GattDeviceServicePtr> services;
    const ble::GattCommunicationStatus status;
    const bool raise;
};

class FakeAdvertisementWatcher : public ble::support::AdvertisementWatcherEvents {
public:
    void start() override {
        running = true;
        World::instance().recordWatcher(true);
    }
    void stop() override {
        running = false;
        World::instance().recordWatcher(false);
    }

    std::atomic<bool> running{false};
};

class SilentDeviceWatcher : public ble::DeviceWatcher {
public:
    void start() override {}
    void stop() override {}
    ble::EventToken addAdded(ble::DeviceAddedHandler) override { return {}; }
    void removeAdded(ble::EventToken) override {}
    ble::EventToken addRemoved(ble::DeviceUpdatedHandler) override { return {}; }
    void removeRemoved(ble::EventToken) override {}
    ble::EventToken addUpdated(ble::DeviceUpdatedHandler) override { return {}; }
    void removeUpdated(ble::EventToken) override {}
    ble::EventToken addEnumerationCompleted(ble::DeviceWatcherEventHandler) override { return {}; }
    void removeEnumerationCompleted(ble::EventToken) override {}
    ble::EventToken addStopped(ble::DeviceWatcherEventHandler) override { return {}; }
    void removeStopped(ble::EventToken) override {}
};

} // namespace

struct World::Device {
    std::shared_ptr<FakeDevice> device;
    std::shared_ptr<FakeCharacteristic> notifyCharacteristic;
};

World& World::instance() {
    // Never destroyed: the layer's threads may still run at exit.
    static World* world = new World();
    return *world;
}

World::World() : threads_(new ble::support::PlatformThreads()) {}

void World::reset() {
    // Nothing stays held into the next test: what waits completes now.
    for (GattStep step : {GattStep::Services, GattStep::Characteristics, GattStep::EnableNotify}) {
        release(step);
    }
    clearRecords();
    std::lock_guard<std::mutex> lock(mutex);
    devices.clear();
    lookupsFail = false;
}

void World::clearRecords() {
    std::lock_guard<std::mutex> lock(mutex);
    writes_.clear();
    descriptorWrites_.clear();
    moments_.clear();
    lookups = 0;
    starts = 0;
    stops = 0;
    failuresLeft = 0;
    gattLookups_.clear();
    serviceLookups.clear();
}

void World::addDevice(const DeviceSetup& setup) {
    auto entry = std::make_shared<Device>();
    std::vector<std::shared_ptr<FakeCharacteristic>> characteristics;
    if (setup.hasWriteCharacteristic) {
        characteristics.push_back(std::make_shared<FakeCharacteristic>(
            setup.address, BridgeService::writeCharacteristic));
    }
    if (setup.hasNotifyCharacteristic) {
        entry->notifyCharacteristic = std::make_shared<FakeCharacteristic>(
            setup.address, BridgeService::notifyCharacteristic, setup.notifyStatus);
        characteristics.push_back(entry->notifyCharacteristic);
    }
    std::vector<ble::GattDeviceServicePtr> services;
    if (setup.hasService) {
        services.push_back(std::make_shared<FakeService>(setup.address, characteristics,
                                                         setup.characteristicsStatus));
    }
    auto information = std::make_shared<ble::support::FixedDeviceInformation>(
        setup.name, L"BluetoothLE#BluetoothLE00:00:00:00:00:00-" + std::to_wstring(setup.address));
    entry->device = std::make_shared<FakeDevice>(setup.address, information, services,
                                                 setup.servicesStatus, setup.servicesRaise);
    std::lock_guard<std::mutex> lock(mutex);
    devices.push_back(entry);
}

std::shared_ptr<World::Device> World::device(uint64_t address) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& entry : devices) {
        if (entry->device->bluetoothAddress() == address) {
            return entry;
        }
    }
    return nullptr;
}

void World::advertise(uint64_t address, const std::vector<std::string>& names) {
    ble::BluetoothLEAdvertisementReceivedEventArgs args;
    args.bluetoothAddress = address;
    for (const std::string& name : names) {
        args.advertisement.dataSections.push_back(
            ble::BluetoothLEAdvertisementDataSection{0x09, ble::Buffer(name.begin(), name.end())});
    }
    // A section of another type comes first, as in real advertisements.
    args.advertisement.dataSections.insert(args.advertisement.dataSections.begin(),
                                           ble::BluetoothLEAdvertisementDataSection{0x01, {0x06}});
    std::vector<std::shared_ptr<FakeAdvertisementWatcher>> running;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& weak : watchers) {
            if (auto watcher = std::static_pointer_cast<FakeAdvertisementWatcher>(weak.lock())) {
                if (watcher->running) {
                    running.push_back(watcher);
                }
            }
        }
    }
    runAndWait(*threads_, [&] {
        for (const auto& watcher : running) {
            watcher->received.raise(*watcher, args);
        }
    });
}

void World::notify(uint64_t address, const ble::Buffer& value) {
    std::shared_ptr<Device> entry = device(address);
    if (entry == nullptr || entry->notifyCharacteristic == nullptr) {
        return;
    }
    runAndWait(*threads_, [&] {
        entry->notifyCharacteristic->valueChanged.raise(*entry->notifyCharacteristic,
                                                        ble::GattValueChangedEventArgs{value});
    });
}

void World::failWrites(int count, const ble::GattCommunicationStatus* status) {
    std::lock_guard<std::mutex> lock(mutex);
    failuresLeft = count;
    failByError = status == nullptr;
    failStatus = status != nullptr ? *status : ble::GattCommunicationStatus::Success;
}

// Called twice per write: at the start (status and raise set, the write's failure decided) and
// on completion (the write recorded).
void World::recordWrite(GattWrite write, ble::GattCommunicationStatus* status, bool* raise) {
    std::lock_guard<std::mutex> lock(mutex);
    if (status == nullptr) {
        writes_.push_back(std::move(write));
        return;
    }
    if (failuresLeft > 0) {
        --failuresLeft;
        *raise = failByError;
        *status = failStatus;
    }
}

void World::recordDescriptorWrite(DescriptorWrite write) {
    std::lock_guard<std::mutex> lock(mutex);
    descriptorWrites_.push_back(write);
}

void World::recordLookup() {
    std::lock_guard<std::mutex> lock(mutex);
    ++lookups;
    moments_.push_back(Moment{Moment::DeviceLookup, std::chrono::steady_clock::now()});
}

void World::recordWatcher(bool start) {
    std::lock_guard<std::mutex> lock(mutex);
    ++(start ? starts : stops);
    moments_.push_back(Moment{start ? Moment::WatcherStarted : Moment::WatcherStopped,
                              std::chrono::steady_clock::now()});
}

std::vector<Moment> World::moments() const {
    std::lock_guard<std::mutex> lock(mutex);
    return moments_;
}

void World::addWatcher(std::weak_ptr<ble::BluetoothLEAdvertisementWatcher> watcher) {
    std::lock_guard<std::mutex> lock(mutex);
    watchers.push_back(std::move(watcher));
}

std::vector<GattWrite> World::writes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return writes_;
}

std::vector<DescriptorWrite> World::descriptorWrites() const {
    std::lock_guard<std::mutex> lock(mutex);
    return descriptorWrites_;
}

int World::deviceLookups() const {
    std::lock_guard<std::mutex> lock(mutex);
    return lookups;
}

int World::watcherStarts() const {
    std::lock_guard<std::mutex> lock(mutex);
    return starts;
}

int World::watcherStops() const {
    std::lock_guard<std::mutex> lock(mutex);
    return stops;
}

void World::hold(GattStep step) {
    std::lock_guard<std::mutex> lock(mutex);
    holding[static_cast<int>(step)] = true;
}

int World::release(GattStep step) {
    std::vector<std::function<void()>> released;
    {
        std::lock_guard<std::mutex> lock(mutex);
        holding[static_cast<int>(step)] = false;
        released.swap(waiting[static_cast<int>(step)]);
    }
    for (auto& completion : released) {
        threads_->post(std::move(completion));
    }
    return static_cast<int>(released.size());
}

int World::held(GattStep step) const {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(waiting[static_cast<int>(step)].size());
}

void World::failDeviceLookups(bool fail) {
    std::lock_guard<std::mutex> lock(mutex);
    lookupsFail = fail;
}

bool World::deviceLookupsFail() const {
    std::lock_guard<std::mutex> lock(mutex);
    return lookupsFail;
}

void World::complete(GattStep step, uint64_t address, ble::BluetoothCacheMode mode,
                     std::function<void()> completion) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        gattLookups_.push_back(GattLookup{address, step, mode});
        if (holding[static_cast<int>(step)]) {
            waiting[static_cast<int>(step)].push_back(std::move(completion));
            return;
        }
    }
    threads_->post(std::move(completion));
}

void World::recordServiceLookup(ble::AsyncOperationPtr<ble::GattDeviceServicesResult> operation) {
    std::lock_guard<std::mutex> lock(mutex);
    serviceLookups.push_back(std::move(operation));
}

void World::waitForDiscoveries() {
    std::vector<ble::AsyncOperationPtr<ble::GattDeviceServicesResult>> lookups;
    {
        std::lock_guard<std::mutex> lock(mutex);
        lookups = serviceLookups;
    }
    for (const auto& operation : lookups) {
        try {
            operation->wait();
        } catch (...) {
        }
    }
}

std::vector<GattLookup> World::gattLookups() const {
    std::lock_guard<std::mutex> lock(mutex);
    return gattLookups_;
}

int World::valueChangedSubscribers(uint64_t address) const {
    std::shared_ptr<Device> entry = device(address);
    return entry != nullptr && entry->notifyCharacteristic != nullptr &&
                   !entry->notifyCharacteristic->valueChanged.empty()
               ? 1
               : 0;
}

} // namespace fakeBleWorld

namespace iotBtWindows::ble {

using fakeBleWorld::World;

std::shared_ptr<BluetoothLEAdvertisementWatcher> BluetoothLEAdvertisementWatcher::create() {
    auto watcher = std::make_shared<fakeBleWorld::FakeAdvertisementWatcher>();
    World::instance().addWatcher(watcher);
    return watcher;
}

AsyncOperationPtr<BluetoothLEDevicePtr> BluetoothLEDevice::fromBluetoothAddressAsync(
    uint64_t address) {
    World& world = World::instance();
    world.recordLookup();
    auto operation = support::makeOperation<BluetoothLEDevicePtr>(world.threads());
    world.threads().post([operation, address] {
        if (World::instance().deviceLookupsFail()) {
            operation->fail(PlatformError(-3, "device lookup failed"));
            return;
        }
        auto entry = World::instance().device(address);
        operation->complete(entry != nullptr ? BluetoothLEDevicePtr(entry->device) : nullptr);
    });
    return operation;
}

AsyncOperationPtr<GattDeviceServicePtr> GattDeviceService::fromIdAsync(const std::wstring&) {
    return support::completedOperation<GattDeviceServicePtr>(World::instance().threads(), nullptr);
}

std::wstring GattDeviceService::getDeviceSelectorFromUuid(const Guid&) { return L"fake"; }

std::shared_ptr<DeviceWatcher> DeviceInformation::createWatcher(const std::wstring&) {
    return std::make_shared<fakeBleWorld::SilentDeviceWatcher>();
}

} // namespace iotBtWindows::ble
