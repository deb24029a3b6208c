#pragma once

#include <memory>

#include "blebridge/core/BleManager.h"
#include "platform/ble/DeviceWatcher.h"

namespace iotBtWindows {

class BleDelegateWindows8;

// Discovery through the platform's device list: a device watcher over the devices that offer
// the bridge service, whose events go to the delegate. At most one watcher reports at a time:
// a stop, and every start before it creates its watcher, stops the running one and removes its
// registrations, so no device is reported while a bridge is being connected or is connected.
class BleManagerWindows8 : public BleManager {
public:
    explicit BleManagerWindows8(BleContext* context);
    ~BleManagerWindows8() override;

    void startScan() override;
    void stopScan() override;

private:
    // Stops the watcher, removes its five registrations and releases it; nothing when none.
    void retireWatcher();

    std::shared_ptr<BleDelegateWindows8> delegate;
    // Used only inside tasks, on the host's worker thread.
    ble::DeviceWatcherPtr watcher;
    ble::EventToken addedToken;
    ble::EventToken removedToken;
    ble::EventToken updatedToken;
    ble::EventToken enumerationCompletedToken;
    ble::EventToken stoppedToken;
};

} // namespace iotBtWindows
