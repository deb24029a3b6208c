#pragma once

// A Bluetooth LE world for tests, behind the platform layer's API: devices with the bridge
// service, advertisements, programmable write failures, and a record of every GATT write.
// Completions and events run on the fake layer's own threads, as on a real platform.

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
    int valueChangedSubscribers(uint64_t address) const;

    ble::support::PlatformThreads& threads() { return *threads_; }

    // Used by the fake layer's objects.
    struct Device;
    std::shared_ptr<Device> device(uint64_t address) const;
    void recordWrite(GattWrite write, ble::GattCommunicationStatus* status, bool* raise);
    void recordDescriptorWrite(DescriptorWrite write);
    void recordLookup();
    void recordWatcher(bool start);
    void addWatcher(std::weak_ptr<ble::BluetoothLEAdvertisementWatcher> watcher);

private:
    World();

    mutable std::mutex mutex;
    ble::support::PlatformThreads* threads_;
    std::vector<std::shared_ptr<Device>> devices;
    std::vector<std::weak_ptr<ble::BluetoothLEAdvertisementWatcher>> watchers;
    std::vector<GattWrite> writes_;
    std::vector<DescriptorWrite> descriptorWrites_;
    int lookups = 0;
    int starts = 0;
    int stops = 0;
    int failuresLeft = 0;
    bool failByError = false;
    ble::GattCommunicationStatus failStatus = ble::GattCommunicationStatus::Success;
};

} // namespace fakeBleWorld
