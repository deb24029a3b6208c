#pragma once

// A Bluetooth LE platform layer for the Windows 8.1 library's tests: devices that a device
// watcher reports, services opened by device id, and programmable ways for opening a service
// to fail. Built under the platform layer's soname, so the bridge library, loaded after it,
// uses it in place of its own. Events and completions run on the fake layer's threads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ble/BlePlatform.h"
#include "platform/ble/support/PlatformThreads.h"

#define FAKE_WATCHER_WORLD_API __attribute__((visibility("default")))

namespace fakeWatcherWorld {

namespace ble = iotBtWindows::ble;

// How the notify descriptor write of a device ends.
enum class DescriptorOutcome { Success, Unreachable, Error };

// One device as the watcher reports it and as its service answers.
struct DeviceSetup {
    std::wstring name;
    std::wstring id;
    // Opening the service by id: the service, null, or an error.
    bool serviceFound = true;
    bool openFails = false;
    bool bridgeService = true;
    bool hasWriteCharacteristic = true;
    bool hasNotifyCharacteristic = true;
    DescriptorOutcome notifyOutcome = DescriptorOutcome::Success;
    // Value writes complete with Unreachable.
    bool writesFail = false;
};

struct DescriptorWrite {
    std::wstring id;
    ble::GattClientCharacteristicConfigurationDescriptorValue value{};
};

struct GattWrite {
    std::wstring id;
    ble::Buffer bytes;
};

// What became of one watcher.
struct WatcherState {
    std::wstring selector;
    bool started = false;
    bool stopped = false;
    // Handlers registered now, over its five events.
    int registrations = 0;
};

class FAKE_WATCHER_WORLD_API World {
public:
    static World& instance();

    // Forgets every device, watcher and record.
    void reset();
    void addDevice(const DeviceSetup& setup);
    // Raises Added for the device on every started, not stopped watcher, on a layer thread,
    // and returns when the handlers have run.
    void deliver(const std::wstring& id);

    std::vector<WatcherState> watchers() const;
    // The GUID of the last selector built.
    ble::Guid selectorService() const;
    std::vector<std::wstring> serviceOpens() const;
    std::vector<DescriptorWrite> descriptorWrites() const;
    std::vector<GattWrite> writes() const;
    // Handlers registered on the device's notify characteristic.
    int valueChangedSubscribers(const std::wstring& id) const;

    // Used by the fake layer's objects.
    struct Device;
    struct Watcher;
    ble::support::PlatformThreads& threads() { return *threads_; }
    std::shared_ptr<Device> device(const std::wstring& id) const;
    std::shared_ptr<Watcher> newWatcher(const std::wstring& selector);
    void recordSelector(const ble::Guid& service);
    void recordOpen(const std::wstring& id);
    void recordDescriptorWrite(DescriptorWrite write);
    void recordWrite(GattWrite write);

private:
    World();

    mutable std::mutex mutex;
    ble::support::PlatformThreads* threads_;
    std::vector<std::shared_ptr<Device>> devices;
    std::vector<std::shared_ptr<Watcher>> watchers_;
    ble::Guid selectorService_;
    std::vector<std::wstring> opens;
    std::vector<DescriptorWrite> descriptorWrites_;
    std::vector<GattWrite> writes_;
};

} // namespace fakeWatcherWorld
