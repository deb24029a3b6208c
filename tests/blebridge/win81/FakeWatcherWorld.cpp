// The fake platform layer's factories and the objects behind them, over the world of
// FakeWatcherWorld.h.

#include "FakeWatcherWorld.h"

#include <atomic>

#include "blebridge/core/BridgeService.h"
#include "platform/ble/support/AsyncOperationSource.h"
#include "platform/ble/support/CharacteristicEvents.h"
#include "platform/ble/support/DeviceWatcherEvents.h"
#include "platform/ble/support/FixedDeviceInformation.h"

namespace fakeWatcherWorld {

using ble::support::makeOperation;
using iotBtWindows::BridgeService;

namespace {

// Answers the library's Bluetooth LE calls from devices described by a DeviceSetup. addDevice
// turns a setup into a service with its characteristics, deliver raises that device on the running
// watchers, and the factory functions at the end route the library's calls into the single World.
// Service opens and GATT writes are answered by tasks posted to the World's threads, so results
// arrive on another thread than the call. One mutex guards the device, watcher and record lists;
// it is not recursive, so code that holds it must not call a World method that locks it again.
class FakeCharacteristic : public ble::support::CharacteristicEvents {
public:
    FakeCharacteristic(std::wstring id, ble::Guid uuid, DescriptorOutcome notifyOutcome,
                       bool writesFail = false)
        : CharacteristicEvents(uuid),
          id(std::move(id)),
          notifyOutcome(notifyOutcome),
          writesFail(writesFail) {}

    // The status is settled at the call and the task captures copies, not this, so the task can
    // still run once the characteristic is gone. The write option has no effect here.
    ble::AsyncOperationPtr<ble::GattCommunicationStatus> writeValueAsync(
        const ble::Buffer& value, ble::GattWriteOption) override {
        World& world = World::instance();
        auto operation = makeOperation<ble::GattCommunicationStatus>(world.threads());
        GattWrite write{id, value};
        const auto status = writesFail ? ble::GattCommunicationStatus::Unreachable
                                       : ble::GattCommunicationStatus::Success;
        world.threads().post([operation, write, status] {
            // Recorded before the operation completes, so whoever waits for the completion finds
            // the write in writes(). An Unreachable write is recorded as well.
            World::instance().recordWrite(write);
            operation->complete(status);
        });
        return operation;
    }

    ble::AsyncOperationPtr<ble::GattCommunicationStatus>
    writeClientCharacteristicConfigurationDescriptorAsync(
        ble::GattClientCharacteristicConfigurationDescriptorValue value) override {
        World& world = World::instance();
        auto operation = makeOperation<ble::GattCommunicationStatus>(world.threads());
        const bool enabling =
            value == ble::GattClientCharacteristicConfigurationDescriptorValue::Notify;
        // The programmed outcome applies to enabling alone. With notifyOutcome Unreachable,
        // writing Notify ends Unreachable, while the None that a disconnect writes afterwards
        // still ends in Success.
        const DescriptorOutcome outcome = enabling ? notifyOutcome : DescriptorOutcome::Success;
        DescriptorWrite write{id, value};
        world.threads().post([operation, write, outcome] {
            // Recorded whatever the outcome, so descriptorWrites() lists attempts in the order
            // they ran, failed ones included.
            World::instance().recordDescriptorWrite(write);
            switch (outcome) {
            case DescriptorOutcome::Success:
                operation->complete(ble::GattCommunicationStatus::Success);
                break;
            case DescriptorOutcome::Unreachable:
                operation->complete(ble::GattCommunicationStatus::Unreachable);
                break;
            case DescriptorOutcome::Error:
                operation->fail(ble::PlatformError(-2, "descriptor write failed"));
                break;
            }
        });
        return operation;
    }

    // The id of the device, shared by all its characteristics, so that tests can sort the recorded
    // writes by device.
    const std::wstring id;

private:
    const DescriptorOutcome notifyOutcome;
    const bool writesFail;
};

class FakeService : public ble::GattDeviceService {
public:
    FakeService(ble::Guid uuid, std::vector<std::shared_ptr<FakeCharacteristic>> characteristics)
        : uuid_(uuid), characteristics(std::move(characteristics)) {}

    ble::Guid uuid() const override { return uuid_; }

    // Throws at the call itself rather than through a failed operation. Discovery has to use the
    // synchronous getCharacteristics instead.
    ble::AsyncOperationPtr<ble::GattCharacteristicsResult> getCharacteristicsAsync(
        ble::BluetoothCacheMode) override {
        throw ble::PlatformError(-1, "not offered by this platform");
    }

    std::vector<ble::GattCharacteristicPtr> getCharacteristics(const ble::Guid& uuid) override {
        return ble::support::characteristicsWithUuid(characteristics, uuid);
    }

private:
    const ble::Guid uuid_;
    const std::vector<std::shared_ptr<FakeCharacteristic>> characteristics;
};

} // namespace

struct World::Device {
    DeviceSetup setup;
    std::shared_ptr<ble::support::FixedDeviceInformation> information;
    std::shared_ptr<FakeService> service;
    // The same object that the service holds, kept here so that its subscribers can be looked at
    // directly. Null when the setup has no notify characteristic.
    std::shared_ptr<FakeCharacteristic> notifyCharacteristic;
};

struct World::Watcher : ble::support::DeviceWatcherEvents {
    void start() override { startCalled = true; }
    void stop() override { stopCalled = true; }

    // Counts events that have a handler, not handlers: each term is 0 or 1, so the result runs
    // from 0 to 5, and two handlers on one event still add 1.
    int registrations() const {
        return !added.empty() + !removed.empty() + !updated.empty() +
               !enumerationCompleted.empty() + !stopped.empty();
    }

    std::wstring selector;
    // Atomic because start and stop set the flags without the World's mutex, while deliver and
    // watchers() read them. Neither flag is ever cleared, so a stopped watcher stays stopped.
    std::atomic<bool> startCalled{false};
    std::atomic<bool> stopCalled{false};
};

World& World::instance() {
    // Never destroyed: the layer's threads may still run at exit.
    static World* world = new World();
    return *world;
}

World::World() : threads_(new ble::support::PlatformThreads()) {}

// The threads are kept, and so is any watcher or service to which a caller still holds a shared
// pointer; the World merely stops listing it.
void World::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    devices.clear();
    watchers_.clear();
    selectorService_ = ble::Guid{};
    opens.clear();
    descriptorWrites_.clear();
    writes_.clear();
}

// The entry is built complete before the lock is taken, so other threads never see half a device.
// Ids are not checked for duplicates: device() returns the first match, so a second entry with the
// same id would not be found before a reset.
void World::addDevice(const DeviceSetup& setup) {
    auto entry = std::make_shared<Device>();
    entry->setup = setup;
    entry->information =
        std::make_shared<ble::support::FixedDeviceInformation>(setup.name, setup.id);
    std::vector<std::shared_ptr<FakeCharacteristic>> characteristics;
    // A characteristic of another kind first, as a real service has more than the two.
    characteristics.push_back(std::make_shared<FakeCharacteristic>(
        setup.id, ble::Guid{0x2a00, 0, 0x1000, {0x80, 0, 0, 0x80, 0x5f, 0x9b, 0x34, 0xfb}},
        DescriptorOutcome::Success));
    if (setup.hasWriteCharacteristic) {
        characteristics.push_back(
            std::make_shared<FakeCharacteristic>(setup.id, BridgeService::writeCharacteristic,
                                                 DescriptorOutcome::Success, setup.writesFail));
    }
    if (setup.hasNotifyCharacteristic) {
        entry->notifyCharacteristic = std::make_shared<FakeCharacteristic>(
            setup.id, BridgeService::notifyCharacteristic, setup.notifyOutcome);
        characteristics.push_back(entry->notifyCharacteristic);
    }
    ble::Guid uuid = BridgeService::service;
    if (!setup.bridgeService) {
        // Only data1 differs from the bridge's GUID, so a comparison that left data1 out would
        // still take this for the bridge service.
        uuid.data1 = 0x180f; // another service
    }
    entry->service = std::make_shared<FakeService>(uuid, characteristics);
    std::lock_guard<std::mutex> lock(mutex);
    devices.push_back(entry);
}

void World::deliver(const std::wstring& id) {
    // Looked up before the lock below, since device() takes the same mutex. An id that was never
    // added delivers nothing.
    std::shared_ptr<Device> entry = device(id);
    if (entry == nullptr) {
        return;
    }
    std::vector<std::shared_ptr<Watcher>> running;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& watcher : watchers_) {
            if (watcher->startCalled && !watcher->stopCalled) {
                running.push_back(watcher);
            }
        }
    }
    // Raised without the mutex, because handlers may call back into the World, for instance to
    // open a service, and would block on it. Capturing by reference works since runAndWait returns
    // after the task has run.
    ble::support::runAndWait(*threads_, [&] {
        for (const auto& watcher : running) {
            watcher->added.raise(*watcher, ble::DeviceInformationPtr(entry->information));
        }
    });
}

// Copies in order of creation, so index 0 is the earliest watcher since the last reset, and
// stopped ones stay in the list.
std::vector<WatcherState> World::watchers() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<WatcherState> states;
    for (const auto& watcher : watchers_) {
        states.push_back(WatcherState{watcher->selector, watcher->startCalled, watcher->stopCalled,
                                      watcher->registrations()});
    }
    return states;
}

ble::Guid World::selectorService() const {
    std::lock_guard<std::mutex> lock(mutex);
    return selectorService_;
}

std::vector<std::wstring> World::serviceOpens() const {
    std::lock_guard<std::mutex> lock(mutex);
    return opens;
}

std::vector<DescriptorWrite> World::descriptorWrites() const {
    std::lock_guard<std::mutex> lock(mutex);
    return descriptorWrites_;
}

std::vector<GattWrite> World::writes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return writes_;
}

// Tells whether there is a subscriber, not how many: 1 if the event has any handler, 0 if it has
// none, the id is unknown or the device lacks the characteristic.
int World::valueChangedSubscribers(const std::wstring& id) const {
    std::shared_ptr<Device> entry = device(id);
    return entry != nullptr && entry->notifyCharacteristic != nullptr &&
                   !entry->notifyCharacteristic->valueChanged.empty()
               ? 1
               : 0;
}

// Locks the mutex itself, so it must not be called with the mutex held. The shared pointer keeps
// the entry usable even if reset() runs meanwhile.
std::shared_ptr<World::Device> World::device(const std::wstring& id) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& entry : devices) {
        if (entry->setup.id == id) {
            return entry;
        }
    }
    return nullptr;
}

// Listed at creation, before start(), so a watcher that was made but never started shows up with
// started false.
std::shared_ptr<World::Watcher> World::newWatcher(const std::wstring& selector) {
    auto watcher = std::make_shared<Watcher>();
    watcher->selector = selector;
    std::lock_guard<std::mutex> lock(mutex);
    watchers_.push_back(watcher);
    return watcher;
}

void World::recordSelector(const ble::Guid& service) {
    std::lock_guard<std::mutex> lock(mutex);
    selectorService_ = service;
}

void World::recordOpen(const std::wstring& id) {
    std::lock_guard<std::mutex> lock(mutex);
    opens.push_back(id);
}

void World::recordDescriptorWrite(DescriptorWrite write) {
    std::lock_guard<std::mutex> lock(mutex);
    descriptorWrites_.push_back(std::move(write));
}

void World::recordWrite(GattWrite write) {
    std::lock_guard<std::mutex> lock(mutex);
    writes_.push_back(std::move(write));
}

} // namespace fakeWatcherWorld

namespace iotBtWindows::ble {

using fakeWatcherWorld::World;

// No watcher is handed out, so code that tries advertisements gets an exception and must find
// devices through DeviceInformation.
std::shared_ptr<BluetoothLEAdvertisementWatcher> BluetoothLEAdvertisementWatcher::create() {
    throw PlatformError(-1, "no advertisement watcher on this platform");
}

// Completes with null for every address, including those of added devices: here a device can be
// reached by its id alone.
AsyncOperationPtr<BluetoothLEDevicePtr> BluetoothLEDevice::fromBluetoothAddressAsync(uint64_t) {
    return support::completedOperation<BluetoothLEDevicePtr>(World::instance().threads(), nullptr);
}

AsyncOperationPtr<GattDeviceServicePtr> GattDeviceService::fromIdAsync(const std::wstring& id) {
    World& world = World::instance();
    // Recorded on the calling thread, before anything is posted, so serviceOpens() shows the open
    // as soon as this function returns, even for an unknown id or a failing one.
    world.recordOpen(id);
    auto operation = support::makeOperation<GattDeviceServicePtr>(world.threads());
    world.threads().post([operation, id] {
        auto entry = World::instance().device(id);
        // Tested ahead of serviceFound, which is true by default: a setup that changes only
        // openFails must end in the error and not in the service. An unknown id, like serviceFound
        // false, completes with null rather than failing.
        if (entry != nullptr && entry->setup.openFails) {
            operation->fail(PlatformError(-3, "service not opened"));
        } else if (entry != nullptr && entry->setup.serviceFound) {
            operation->complete(entry->service);
        } else {
            operation->complete(nullptr);
        }
    });
    return operation;
}

std::wstring GattDeviceService::getDeviceSelectorFromUuid(const Guid& serviceUuid) {
    World::instance().recordSelector(serviceUuid);
    // data1 is written in decimal, so 0x6e400001 appears as 1849688065. A test that searches the
    // selector must format the number the same way.
    return L"System.Devices.InterfaceClassGuid:=\"{" + std::to_wstring(serviceUuid.data1) + L"}\"";
}

std::shared_ptr<DeviceWatcher> DeviceInformation::createWatcher(const std::wstring& selector) {
    return World::instance().newWatcher(selector);
}

} // namespace iotBtWindows::ble
