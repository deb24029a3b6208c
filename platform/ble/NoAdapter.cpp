// The platform layer of a machine without a Bluetooth adapter: watchers run but deliver
// nothing, lookups find no device and no service. Completions still arrive on the layer's own
// threads, as with an adapter.

#include <atomic>

#include "platform/ble/BlePlatform.h"
#include "platform/ble/support/AdvertisementWatcherEvents.h"
#include "platform/ble/support/AsyncOperationSource.h"
#include "platform/ble/support/DeviceWatcherEvents.h"
#include "platform/ble/support/PlatformThreads.h"

namespace iotBtWindows::ble {

namespace {

support::PlatformThreads& layerThreads() {
    static support::PlatformThreads threads;
    return threads;
}

class SilentAdvertisementWatcher : public support::AdvertisementWatcherEvents {
public:
    void start() override { running = true; }
    void stop() override {
        if (running.exchange(false)) {
            raiseStopped(layerThreads());
        }
    }

private:
    std::atomic<bool> running{false};
};

class SilentDeviceWatcher : public support::DeviceWatcherEvents {
public:
    void start() override {}
    void stop() override {}
};

} // namespace

std::shared_ptr<BluetoothLEAdvertisementWatcher> BluetoothLEAdvertisementWatcher::create() {
    return std::make_shared<SilentAdvertisementWatcher>();
}

AsyncOperationPtr<BluetoothLEDevicePtr> BluetoothLEDevice::fromBluetoothAddressAsync(uint64_t) {
    return support::completedOperation<BluetoothLEDevicePtr>(layerThreads(), nullptr);
}

AsyncOperationPtr<GattDeviceServicePtr> GattDeviceService::fromIdAsync(const std::wstring&) {
    return support::completedOperation<GattDeviceServicePtr>(layerThreads(), nullptr);
}

std::wstring GattDeviceService::getDeviceSelectorFromUuid(const Guid&) {
    return L"System.Devices.InterfaceClassGuid:=\"{none}\"";
}

std::shared_ptr<DeviceWatcher> DeviceInformation::createWatcher(const std::wstring&) {
    return std::make_shared<SilentDeviceWatcher>();
}

} // namespace iotBtWindows::ble
