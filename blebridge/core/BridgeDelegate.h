#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "blebridge/core/BridgeConnectionState.h"
#include "platform/ble/GattCharacteristic.h"
#include "platform/ble/GattDeviceService.h"

namespace iotBtWindows {

struct BleContext;

// The GATT state of one bridge: its connection state, the bridge service with its write and
// notify characteristics, and the subscription to the notify characteristic's ValueChanged.
// Completions on the platform's threads and the host's worker thread both use it: the state is
// one atomic value, and the platform objects are handed out as copies of their references.
class BridgeDelegate : public std::enable_shared_from_this<BridgeDelegate> {
public:
    explicit BridgeDelegate(BleContext* context) : context(context) {}
    ~BridgeDelegate();

    BridgeDelegate(const BridgeDelegate&) = delete;
    BridgeDelegate& operator=(const BridgeDelegate&) = delete;

    void setService(ble::GattDeviceServicePtr value);
    void setWriteCharacteristic(ble::GattCharacteristicPtr value);
    void setNotifyCharacteristic(ble::GattCharacteristicPtr value);
    ble::GattDeviceServicePtr service() const;
    ble::GattCharacteristicPtr writeCharacteristic() const;
    ble::GattCharacteristicPtr notifyCharacteristic() const;
    // Drops the service.
    void releaseService();

    // Registers onValueChanged for the notify characteristic's ValueChanged.
    void subscribe();
    // Removes the registration, when there is one.
    void unsubscribe();
    // State Idle; both characteristics dropped, the service kept.
    void reset();

    // One notification: its whole value to the host's decode callback.
    void onValueChanged(ble::GattCharacteristic& sender,
                        const ble::GattValueChangedEventArgs& args);

    // A BridgeConnectionState.
    std::atomic<int32_t> state{0};
    BleContext* const context;

private:
    mutable std::mutex mutex;
    ble::GattDeviceServicePtr service_;
    ble::GattCharacteristicPtr writeCharacteristic_;
    ble::GattCharacteristicPtr notifyCharacteristic_;
    // Set while subscribed: the handler, the characteristic it is registered with, its token.
    std::shared_ptr<ble::ValueChangedHandler> valueChangedHandler;
    ble::GattCharacteristicPtr subscribedCharacteristic;
    ble::EventToken valueChangedToken;
};

} // namespace iotBtWindows
