#include "blebridge/core/BridgeDelegate.h"

#include <memory>

#include "blebridge/core/BleContext.h"
#include "blebridge/core/NotificationSink.h"

namespace iotBtWindows {

// The registration itself stays: a delegate goes only with a bridge that was never connected.
BridgeDelegate::~BridgeDelegate() = default;

void BridgeDelegate::setService(ble::GattDeviceServicePtr value) {
    std::lock_guard<std::mutex> lock(mutex);
    service_ = std::move(value);
}

void BridgeDelegate::setWriteCharacteristic(ble::GattCharacteristicPtr value) {
    std::lock_guard<std::mutex> lock(mutex);
    writeCharacteristic_ = std::move(value);
}

void BridgeDelegate::setNotifyCharacteristic(ble::GattCharacteristicPtr value) {
    std::lock_guard<std::mutex> lock(mutex);
    notifyCharacteristic_ = std::move(value);
}

ble::GattDeviceServicePtr BridgeDelegate::service() const {
    std::lock_guard<std::mutex> lock(mutex);
    return service_;
}

ble::GattCharacteristicPtr BridgeDelegate::writeCharacteristic() const {
    std::lock_guard<std::mutex> lock(mutex);
    return writeCharacteristic_;
}

ble::GattCharacteristicPtr BridgeDelegate::notifyCharacteristic() const {
    std::lock_guard<std::mutex> lock(mutex);
    return notifyCharacteristic_;
}

void BridgeDelegate::releaseService() {
    ble::GattDeviceServicePtr released;
    std::lock_guard<std::mutex> lock(mutex);
    released.swap(service_);
}

void BridgeDelegate::subscribe() {
    ble::GattCharacteristicPtr characteristic = notifyCharacteristic();
    if (characteristic == nullptr) {
        return;
    }
    std::weak_ptr<BridgeDelegate> self = weak_from_this();
    auto handler = std::make_shared<ble::ValueChangedHandler>(
        [self](ble::GattCharacteristic& sender, const ble::GattValueChangedEventArgs& args) {
            if (auto delegate = self.lock()) {
                delegate->onValueChanged(sender, args);
            }
        });
    // Registered outside the lock: the platform may deliver at once on its own thread.
    const ble::EventToken token = characteristic->addValueChanged(*handler);
    std::lock_guard<std::mutex> lock(mutex);
    valueChangedHandler = handler;
    subscribedCharacteristic = characteristic;
    valueChangedToken = token;
}

void BridgeDelegate::unsubscribe() {
    std::shared_ptr<ble::ValueChangedHandler> handler;
    ble::GattCharacteristicPtr characteristic;
    ble::EventToken token;
    {
        std::lock_guard<std::mutex> lock(mutex);
        handler.swap(valueChangedHandler);
        characteristic.swap(subscribedCharacteristic);
        token = valueChangedToken;
    }
    if (handler != nullptr && characteristic != nullptr) {
        characteristic->removeValueChanged(token);
    }
}

void BridgeDelegate::reset() {
    state = static_cast<int32_t>(BridgeConnectionState::Idle);
    ble::GattCharacteristicPtr write;
    ble::GattCharacteristicPtr notify;
    std::lock_guard<std::mutex> lock(mutex);
    write.swap(writeCharacteristic_);
    notify.swap(notifyCharacteristic_);
}

void BridgeDelegate::onValueChanged(ble::GattCharacteristic&,
                                    const ble::GattValueChangedEventArgs& args) {
    const size_t length = args.characteristicValue.size();
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[length > 0 ? length : 1]);
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = args.characteristicValue[i];
    }
    // The host copies the bytes before it returns.
    context->notifications->decode(length, bytes.get());
}

} // namespace iotBtWindows
