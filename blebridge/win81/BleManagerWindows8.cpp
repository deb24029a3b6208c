#include "blebridge/win81/BleManagerWindows8.h"

#include <exception>
#include <string>

#include "blebridge/core/BleLogger.h"
#include "blebridge/core/BridgeService.h"
#include "blebridge/win81/BleDelegateWindows8.h"
#include "blebridge/win81/UtilWindows8.h"
#include "platform/ble/GattDeviceService.h"

namespace iotBtWindows {

BleManagerWindows8::BleManagerWindows8(BleContext* context)
    : BleManager(context), delegate(std::make_shared<BleDelegateWindows8>(context)) {}

BleManagerWindows8::~BleManagerWindows8() = default;

void BleManagerWindows8::startScan() {
    int32_t status = 0;
    const ble::Guid service = UtilWindows8::parseUuid(BridgeService::serviceText, &status);
    if (status != 0) {
        return;
    }
    try {
        retireWatcher();
        const std::wstring selector = ble::GattDeviceService::getDeviceSelectorFromUuid(service);
        watcher = ble::DeviceInformation::createWatcher(selector);
        if (watcher == nullptr) {
            return;
        }
        // The handlers share the delegate, so it outlives any event still being delivered.
        std::shared_ptr<BleDelegateWindows8> target = delegate;
        addedToken = watcher->addAdded(
            [target](ble::DeviceWatcher& sender, ble::DeviceInformationPtr device) {
                target->onDeviceAdded(sender, device);
            });
        removedToken = watcher->addRemoved(
            [target](ble::DeviceWatcher& sender, const ble::DeviceInformationUpdate& update) {
                target->onDeviceRemoved(sender, update);
            });
        updatedToken = watcher->addUpdated(
            [target](ble::DeviceWatcher& sender, const ble::DeviceInformationUpdate& update) {
                target->onDeviceUpdated(sender, update);
            });
        enumerationCompletedToken = watcher->addEnumerationCompleted(
            [target](ble::DeviceWatcher& sender) { target->onEnumerationCompleted(sender); });
        stoppedToken = watcher->addStopped(
            [target](ble::DeviceWatcher& sender) { target->onWatcherStopped(sender); });
        watcher->start();
    } catch (const std::exception& error) {
        BleLogger::log(std::string("Device watcher not started: ") + error.what());
    } catch (...) {
        BleLogger::log("Device watcher not started");
    }
}

void BleManagerWindows8::stopScan() {
    try {
        retireWatcher();
    } catch (const std::exception& error) {
        BleLogger::log(std::string("Device watcher not stopped: ") + error.what());
    } catch (...) {
        BleLogger::log("Device watcher not stopped");
    }
}

void BleManagerWindows8::retireWatcher() {
    ble::DeviceWatcherPtr retired;
    retired.swap(watcher);
    if (retired == nullptr) {
        return;
    }
    // The registrations go even when the platform refuses the stop.
    bool stopped = true;
    try {
        retired->stop();
    } catch (...) {
        stopped = false;
    }
    retired->removeAdded(addedToken);
    retired->removeRemoved(removedToken);
    retired->removeUpdated(updatedToken);
    retired->removeEnumerationCompleted(enumerationCompletedToken);
    retired->removeStopped(stoppedToken);
    if (!stopped) {
        BleLogger::log("Device watcher did not stop; its registrations are removed");
    }
}

} // namespace iotBtWindows
