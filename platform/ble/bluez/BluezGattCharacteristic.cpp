/*
 * Carries out GATT writes and notification changes as calls to BlueZ, and passes reported values
 * on as events. Both kinds of request go through call(), which returns an operation at once, posts
 * the D-Bus call to the bus thread and completes the operation from the reply. Values go the other
 * way: from the bus thread through a serial queue to the handlers of valueChanged.
 */
#include "platform/ble/bluez/BluezGattCharacteristic.h"

#include <utility>

#include "platform/ble/bluez/BluezBus.h"
#include "platform/ble/bluez/BluezLog.h"
#include "platform/ble/bluez/BluezMessage.h"
#include "platform/ble/bluez/BluezWorld.h"
#include "platform/ble/support/AsyncOperationSource.h"

namespace iotBtWindows::ble::bluez {

// Registration is kept out of the constructor because listenValue() is given a shared_ptr, which
// does not exist until construction is over. It uses the world directly rather than posting, so
// the caller must be on the bus thread.
std::shared_ptr<BluezGattCharacteristic> BluezGattCharacteristic::make(
    const std::string& path, Guid uuid, std::shared_ptr<BluezLink> link) {
    auto characteristic = std::make_shared<BluezGattCharacteristic>(path, uuid, std::move(link));
    BluezWorld::instance().listenValue(path, characteristic);
    return characteristic;
}

// The link is not called here; holding it is what keeps the connection wanted.
BluezGattCharacteristic::BluezGattCharacteristic(const std::string& path, Guid uuid,
                                                 std::shared_ptr<BluezLink> link)
    : CharacteristicEvents(uuid),
      path(path),
      link(std::move(link)),
      events(std::make_shared<support::SerialJobs>(BluezBus::threads())) {}

AsyncOperationPtr<GattCommunicationStatus> BluezGattCharacteristic::writeValueAsync(
    const Buffer& value, GattWriteOption option) {
    return call("WriteValue", value,
                option == GattWriteOption::WriteWithoutResponse ? "command" : "request");
}

AsyncOperationPtr<GattCommunicationStatus> BluezGattCharacteristic::
    writeClientCharacteristicConfigurationDescriptorAsync(
        GattClientCharacteristicConfigurationDescriptorValue value) {
    // Any value but None enables, so notifications and indications both become StartNotify. The
    // null write type makes call() send no arguments.
    const bool enable = value != GattClientCharacteristicConfigurationDescriptorValue::None;
    return call(enable ? "StartNotify" : "StopNotify", {}, nullptr);
}

// The write type also decides the shape of the call: null means a member without arguments,
// otherwise the value and its options are appended. Failures reach the caller as a status of the
// operation.
AsyncOperationPtr<GattCommunicationStatus> BluezGattCharacteristic::call(const char* member,
                                                                         Buffer value,
                                                                         const char* writeType) {
    auto operation = support::makeOperation<GattCommunicationStatus>(BluezBus::threads());
    auto self = shared_from_this();
    // The job owns its copy of the value, and the captured self keeps this object and its link
    // alive until the reply has been handled.
    BluezWorld::post([self, operation, member, value = std::move(value), writeType](BluezWorld&) {
        BluezBus::Append append;
        if (writeType != nullptr) {
            append = [&value, writeType](sd_bus_message* m) {
                // WriteValue takes the bytes (ay) and then a dictionary of options (a{sv}), here
                // with the single entry "type". The order is part of the signature, and the first
                // negative code is returned.
                int r = sd_bus_message_append_array(m, 'y', value.data(), value.size());
                if (r >= 0) {
                    r = sd_bus_message_append(m, "a{sv}", 1, "type", "s", writeType);
                }
                return r;
            };
        }
        BluezBus::instance().callBluez(
            self->path, BluezWorld::kCharacteristic, member, append,
            [self, operation, member](sd_bus_message* reply) {
                // A null reply is handled too: statusOf() makes it Unreachable and errorText() has
                // a text for it, so the operation is completed in that case as well.
                const GattCommunicationStatus status = BluezMessage::statusOf(reply);
                if (status != GattCommunicationStatus::Success) {
                    BluezLog::line(std::string(member) + " on " + self->path +
                                   " failed: " + BluezMessage::errorText(reply));
                }
                operation->complete(status);
            });
    });
    return operation;
}

void BluezGattCharacteristic::valueReported(const Buffer& value) {
    // The job holds the object and a copy of the value, as both must last until the queue reaches
    // it.
    auto self = shared_from_this();
    events->post(
        [self, value] { self->valueChanged.raise(*self, GattValueChangedEventArgs{value}); });
}

} // namespace iotBtWindows::ble::bluez
