#pragma once

// A Bluetooth LE world for tests, behind the platform layer's API: devices with the bridge
// service, advertisements, programmable write failures, and a record of every GATT write.
// Completions and events run on the fake layer's own threads, as on a real platform.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ble/BlePlatform.h"
#include "platform/ble/support/PlatformThreads.h"

#define FAKE_BLE_WORLD_API __attribute__((visibility("default")))

namespace fakeBleWorld {

namespace ble = iotBtWindows::ble;

// One GATT write as the fake layer received it.
struct GattWrite {
    uint64_t address = 0;
    bool withoutResponse = false;
    ble::Buffer bytes;
    // The layer thread that completed it.
    std::thread::id thread;
    // When the library started it.
    std::chrono::steady_clock::time_point started{};
};

// A step of discovery or connection the layer saw, and when.
struct Moment {
    enum Kind { WatcherStarted, WatcherStopped, DeviceLookup };
    Kind kind = WatcherStarted;
    std::chrono::steady_clock::time_point at{};
};

// One descriptor write (Notify or None).
struct DescriptorWrite {
    uint64_t address = 0;
    ble::GattClientCharacteristicConfigurationDescriptorValue value{};
};

// How a device answers.
struct DeviceSetup {
    uint64_t address = 0;
    std::wstring name;
    bool hasService = true;
    bool hasNotifyCharacteristic = true;
    bool hasWriteCharacteristic = true;
    // What the GATT lookups and the descriptor write that enables notifications answer.
    ble::GattCommunicationStatus servicesStatus = ble::GattCommunicationStatus::Success;
    ble::GattCommunicationStatus characteristicsStatus = ble::GattCommunicationStatus::Success;
    ble::GattCommunicationStatus notifyStatus = ble::GattCommunicationStatus::Success;
    // The services lookup fails with an error.
    bool servicesRaise = false;
};

// The GATT steps of a discovery whose completions a test can hold back (a slow bridge).
enum class GattStep { Services, Characteristics, EnableNotify };

// One GATT lookup as the fake layer received it.
struct GattLookup {
    uint64_t address = 0;
    GattStep step = GattStep::Services;
    ble::BluetoothCacheMode mode = ble::BluetoothCacheMode::Cached;
};

class FAKE_BLE_WORLD_API World {
public:
    static World& instance();

    // Forgets every device, record and failure; watchers made before stay but see nothing.
    void reset();
    // Forgets the records and failures only; devices and their GATT objects stay.
    void clearRecords();
    void addDevice(const DeviceSetup& setup);

    // Delivers one advertisement with Complete Local Name sections to every running watcher,
    // on a layer thread, and returns when the handlers have run.
    void advertise(uint64_t address, const std::vector<std::string>& names);
    // Raises ValueChanged of the device's notify characteristic on a layer thread and returns
    // when the handlers have run.
    void notify(uint64_t address, const ble::Buffer& value);

    // The next count value writes complete with the status, or throw when status is null.
    void failWrites(int count, const ble::GattCommunicationStatus* status);

    // What the layer received so far.
    std::vector<GattWrite> writes() const;
    std::vector<DescriptorWrite> descriptorWrites() const;
    int deviceLookups() const;
    int watcherStarts() const;
    int watcherStops() const;
    // Watcher starts and stops and device lookups, in order.
    std::vector<Moment> moments() const;
    int valueChangedSubscribers(uint64_t address) const;

    // While a step is held, its completions wait until released (a slow GATT lookup).
    void hold(GattStep step);
    // Stops holding the step and completes what waits, on layer threads; how many.
    int release(GattStep step);
    // How many completions of the step wait.
    int held(GattStep step) const;
    // The device lookups by address fail with an error.
    void failDeviceLookups(bool fail);
    std::vector<GattLookup> gattLookups() const;
    // Waits until the completion of every services lookup so far has returned, and with it
    // every nested completion it waited for (a whole discovery chain).
    void waitForDiscoveries();

    ble::support::PlatformThreads& threads() { return *threads_; }

    // Used by the fake layer's objects.
    struct Device;
    std::shared_ptr<Device> device(uint64_t address) const;
    void recordWrite(GattWrite write, ble::GattCommunicationStatus* status, bool* raise);
    void recordDescriptorWrite(DescriptorWrite write);
    void recordLookup();
    void recordWatcher(bool start);
    void addWatcher(std::weak_ptr<ble::BluetoothLEAdvertisementWatcher> watcher);
    // Posts the completion now, or keeps it while its step is held.
    void complete(GattStep step, uint64_t address, ble::BluetoothCacheMode mode,
                  std::function<void()> completion);
    bool deviceLookupsFail() const;
    void recordServiceLookup(ble::AsyncOperationPtr<ble::GattDeviceServicesResult> operation);

private:
    World();

    mutable std::mutex mutex;
    ble::support::PlatformThreads* threads_;
    std::vector<std::shared_ptr<Device>> devices;
    std::vector<std::weak_ptr<ble::BluetoothLEAdvertisementWatcher>> watchers;
    std::vector<GattWrite> writes_;
    std::vector<DescriptorWrite> descriptorWrites_;
    std::vector<Moment> moments_;
    int lookups = 0;
    int starts = 0;
    int stops = 0;
    int failuresLeft = 0;
    bool failByError = false;
    ble::GattCommunicationStatus failStatus = ble::GattCommunicationStatus::Success;
    bool holding[3] = {};
    std::vector<std::function<void()>> waiting[3];
    std::vector<GattLookup> gattLookups_;
    std::vector<ble::AsyncOperationPtr<ble::GattDeviceServicesResult>> serviceLookups;
    bool lookupsFail = false;
};

} // namespace fakeBleWorld
