#pragma once

#include <functional>
#include <memory>

#include "platform/ble/AsyncOperation.h"
#include "platform/ble/BleTypes.h"

namespace iotBtWindows::ble {

class GattCharacteristic;

// A notification or indication: the characteristic's whole new value.
struct GattValueChangedEventArgs {
    Buffer characteristicValue;
};

// Receives ValueChanged events, on a thread of the layer.
using ValueChangedHandler =
    std::function<void(GattCharacteristic& sender, const GattValueChangedEventArgs& args)>;

// One characteristic of a GATT service.
class GattCharacteristic {
public:
    virtual ~GattCharacteristic() = default;

    virtual Guid uuid() const = 0;
    // Writes the bytes to the characteristic's value.
    virtual AsyncOperationPtr<GattCommunicationStatus> writeValueAsync(const Buffer& value,
                                                                       GattWriteOption option) = 0;
    // Writes the Client Characteristic Configuration Descriptor (enables or disables
    // notifications).
    virtual AsyncOperationPtr<GattCommunicationStatus>
    writeClientCharacteristicConfigurationDescriptorAsync(
        GattClientCharacteristicConfigurationDescriptorValue value) = 0;
    // Registers a handler for ValueChanged; the handler stays until removed with its token.
    virtual EventToken addValueChanged(ValueChangedHandler handler) = 0;
    virtual void removeValueChanged(EventToken token) = 0;
};

using GattCharacteristicPtr = std::shared_ptr<GattCharacteristic>;

} // namespace iotBtWindows::ble
