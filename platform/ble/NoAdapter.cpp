// The platform layer of a machine without a Bluetooth adapter: watchers run but deliver
// nothing, lookups find no device and no service. Completions still arrive on the layer's own
// threads, as with an adapter.

#include <atomic>

#include "platform/ble/BlePlatform.h"
#include "platform/ble/support/AsyncOperationSource.h"
#include "platform/ble/support/EventSource.h"
#include "platform/ble/support/PlatformThreads.h"

namespace iotBtWindows::ble {

namespace {

support::PlatformThreads& layerThreads() {
    static support::PlatformThreads threads;
    return threads;
}

class SilentAdvertisementWatcher : public BluetoothLEAdvertisementWatcher,
                                   public std::enable_shared_from_this<SilentAdvertisementWatcher> {
public:
    void start() override { running = true; }
    void stop() override {
        if (running.exchange(false)) {
            auto self = shared_from_this();
            layerThreads().post([self] {
                self->stopped.raise(*self, BluetoothLEAdvertisementWatcherStoppedEventArgs{});
            });
        }
    }
    EventToken addReceived(AdvertisementReceivedHandler handler) override {
        return received.add(std::move(handler));
    }
    void removeReceived(EventToken token) override { received.remove(token); }
    EventToken addStopped(AdvertisementWatcherStoppedHandler handler) override {
        return stopped.add(std::move(handler));
    }
    void removeStopped(EventToken token) override { stopped.remove(token); }

private:
    std::atomic<bool> running{false};
    support::EventSource<AdvertisementReceivedHandler> received;
    support::EventSource<AdvertisementWatcherStoppedHandler> stopped;
};

class SilentDeviceWatcher : public DeviceWatcher {
public:
    void start() override {}
    void stop() override {}
    EventToken addAdded(DeviceAddedHandler handler) override {
        return added.add(std::move(handler));
    }
    void removeAdded(EventToken token) override { added.remove(token); }
    EventToken addRemoved(DeviceUpdatedHandler handler) override {
        return removed.add(std::move(handler));
    }
    void removeRemoved(EventToken token) override { removed.remove(token); }
    EventToken addUpdated(DeviceUpdatedHandler handler) override {
        return updated.add(std::move(handler));
    }
    void removeUpdated(EventToken token) override { updated.remove(token); }
    EventToken addEnumerationCompleted(DeviceWatcherEventHandler handler) override {
        return enumerationCompleted.add(std::move(handler));
    }
    void removeEnumerationCompleted(EventToken token) override {
        enumerationCompleted.remove(token);
    }
    EventToken addStopped(DeviceWatcherEventHandler handler) override {
        return stopped.add(std::move(handler));
    }
    void removeStopped(EventToken token) override { stopped.remove(token); }

private:
    support::EventSource<DeviceAddedHandler> added;
    support::EventSource<DeviceUpdatedHandler> removed;
    support::EventSource<DeviceUpdatedHandler> updated;
    support::EventSource<DeviceWatcherEventHandler> enumerationCompleted;
    support::EventSource<DeviceWatcherEventHandler> stopped;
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
