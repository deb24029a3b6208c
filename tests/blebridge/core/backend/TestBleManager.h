#pragma once

#include "blebridge/core/BleManager.h"
#include "platform/ble/BluetoothLEAdvertisementWatcher.h"

namespace bleTest {

// Discovery by the Complete Local Name of advertisements: the first product (ascending id)
// whose name prefixes it gives a bridge, reported with Insert 2.
class TestBleManager : public iotBtWindows::BleManager {
public:
    explicit TestBleManager(iotBtWindows::BleContext* context);

    void startScan() override;
    void stopScan() override;

private:
    void onReceived(const iotBtWindows::ble::BluetoothLEAdvertisementReceivedEventArgs& args);

    iotBtWindows::ble::BluetoothLEAdvertisementWatcherPtr watcher;
    iotBtWindows::ble::EventToken receivedToken;
    bool scanning = false;
};

} // namespace bleTest
