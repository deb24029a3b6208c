#pragma once

#include <cstdint>
#include <mutex>

#include "blebridge/core/BridgeDevice.h"
#include "blebridge/core/OpCodes.h"
#include "platform/ble/BluetoothLEDevice.h"

namespace iotBtWindows {

// A bridge opened by its Bluetooth address: the bridge service and its two characteristics
// are looked up uncached on the platform's threads, notifications enabled, and the host is told
// each step (DeviceReady, DiscoveryDone, BridgeConnected).
//
// Every discovery has a generation. A disconnect, and the start of a new discovery, supersede
// the one that runs: its completions may still arrive on the platform's threads, and then
// change nothing, store nothing and send nothing. The generation is checked and the step
// applied under one lock, so a disconnect on another thread cannot fall between the two.
class BridgeDeviceWindows10 : public BridgeDevice {
public:
    explicit BridgeDeviceWindows10(BleContext* context);
    ~BridgeDeviceWindows10() override;

    // Unsubscribes, disables notifications (waited, failures ignored), drops the GATT objects
    // and the device; state Idle. Supersedes a discovery that runs.
    void disconnect() override;
    // From Idle or Connected only: disconnects, opens the device by address and waits for it;
    // DeviceReady is sent when a device was found.
    void connect() override;
    // From DeviceReady: starts the uncached service lookup and returns at once.
    void discoverServices() override;
    // NotifyEnabled: subscribes, Connected, BridgeConnected sent; any other state: Idle.
    void finishConnection() override;

    // The opened device, or null.
    ble::BluetoothLEDevicePtr openedDevice() const;

private:
    using Generation = uint64_t;

    void onDeviceOpened(Generation generation,
                        ble::AsyncOperation<ble::BluetoothLEDevicePtr>& operation);
    void onServicesResult(Generation generation,
                          ble::AsyncOperation<ble::GattDeviceServicesResult>& operation);
    void onCharacteristicsResult(Generation generation,
                                 ble::AsyncOperation<ble::GattCharacteristicsResult>& operation);
    void onNotifyEnabled(Generation generation,
                         ble::AsyncOperation<ble::GattCommunicationStatus>& operation);
    static void onNotifyDisabled(ble::AsyncOperation<ble::GattCommunicationStatus>& operation);

    // A failed discovery step of that generation: released, Failed, DiscoveryDone sent. A
    // superseded generation does nothing, so each discovery fails at most once.
    void fail(Generation generation);
    // Applies the step when the generation is still the current one.
    template <typename Step>
    bool apply(Generation generation, Step step);
    // The disconnect's work; the lock is held.
    void releaseLocked();
    void send(ScanStep step);

    // Guards the device and the generation; held while a step is checked and applied, and
    // through a disconnect (a completion of a superseded discovery waits and then finds itself
    // superseded). Never held across a wait for a lookup.
    mutable std::mutex mutex;
    ble::BluetoothLEDevicePtr device;
    Generation generation = 0;
};

} // namespace iotBtWindows
