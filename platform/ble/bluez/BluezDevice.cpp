/*
 * Answers service queries for one connected device by handing BluezWorld a lookup that picks the
 * device's services out of the BlueZ objects.
 */
#include "platform/ble/bluez/BluezDevice.h"

#include <utility>

#include "platform/ble/bluez/BluezGattService.h"
#include "platform/ble/bluez/BluezWorld.h"

namespace iotBtWindows::ble::bluez {

BluezDevice::BluezDevice(uint64_t address, std::string path, std::shared_ptr<BluezLink> link,
                         DeviceInformationPtr information)
    : address(address),
      path(std::move(path)),
      link(std::move(link)),
      information(std::move(information)) {}

AsyncOperationPtr<GattDeviceServicesResult> BluezDevice::getGattServicesAsync(BluetoothCacheMode) {
    // Path and link are captured as copies, so the lookup can finish after this device is
    // destroyed.
    return BluezWorld::lookup<GattDeviceServicesResult>(
        [path = path, link = link](const BluezObjects& objects, GattDeviceServicesResult& result) {
            result.services = BluezGattService::servicesOf(objects, path, link);
        });
}

} // namespace iotBtWindows::ble::bluez
