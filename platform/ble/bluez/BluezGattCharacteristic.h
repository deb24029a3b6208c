#pragma once

#include <memory>
#include <string>

#include "platform/ble/bluez/BluezLink.h"
#include "platform/ble/bluez/BluezValueListener.h"
#include "platform/ble/support/CharacteristicEvents.h"
#include "platform/ble/support/SerialJobs.h"

namespace iotBtWindows::ble::bluez {

// An org.bluez.GattCharacteristic1 object: writes are WriteValue calls, the descriptor write
// that enables or disables notifications is StartNotify or StopNotify, and every change of its
// Value property is one ValueChanged event with the whole value, in order.
class BluezGattCharacteristic : public support::CharacteristicEvents,
                                public BluezValueListener,
                                public std::enable_shared_from_this<BluezGattCharacteristic> {
public:
    // Made on the bus thread, where it starts to listen for its Value.
    static std::shared_ptr<BluezGattCharacteristic> make(const std::string& path, Guid uuid,
                                                         std::shared_ptr<BluezLink> link);

    BluezGattCharacteristic(const std::string& path, Guid uuid, std::shared_ptr<BluezLink> link);

    AsyncOperationPtr<GattCommunicationStatus> writeValueAsync(const Buffer& value,
                                                               GattWriteOption option) override;
    AsyncOperationPtr<GattCommunicationStatus>
    writeClientCharacteristicConfigurationDescriptorAsync(
        GattClientCharacteristicConfigurationDescriptorValue value) override;

    void valueReported(const Buffer& value) override;

private:
    AsyncOperationPtr<GattCommunicationStatus> call(const char* member, Buffer value,
                                                    const char* writeType);

    const std::string path;
    const std::shared_ptr<BluezLink> link;
    const std::shared_ptr<support::SerialJobs> events;
};

} // namespace iotBtWindows::ble::bluez
