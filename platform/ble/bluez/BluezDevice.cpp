#include "platform/ble/bluez/BluezDevice.h"

#include <utility>

#include "platform/ble/bluez/BluezBus.h"
#include "platform/ble/bluez/BluezGattService.h"
#include "platform/ble/bluez/BluezMessage.h"
#include "platform/ble/bluez/BluezWorld.h"
#include "platform/ble/support/AsyncOperationSource.h"

namespace iotBtWindows::ble::bluez {

BluezDevice::BluezDevice(uint64_t address, std::string path, std::shared_ptr<BluezLink> link,
                         DeviceInformationPtr information)
    : address(address),
      path(std::move(path)),
      link(std::move(link)),
      information(std::move(information)) {}

AsyncOperationPtr<GattDeviceServicesResult> BluezDevice::getGattServicesAsync(BluetoothCacheMode) {
    auto operation = support::makeOperation<GattDeviceServicesResult>(BluezBus::threads());
    BluezWorld::post([operation, path = path, link = link](BluezWorld& world) {
        world.fetchObjects([operation, path, link](const BluezWorld::Snapshot& snapshot) {
            GattDeviceServicesResult result;
            if (snapshot.malformed) {
                operation->fail(PlatformError(BluezMessage::kErrorCode, snapshot.error));
                return;
            }
            if (!snapshot.ok) {
                operation->complete(result); // Unreachable
                return;
            }
            result.status = GattCommunicationStatus::Success;
            result.services = BluezGattService::servicesOf(snapshot.objects, path, link);
            operation->complete(std::move(result));
        });
    });
    return operation;
}

} // namespace iotBtWindows::ble::bluez
