#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ble/GattDeviceService.h"
#include "platform/ble/bluez/BluezLink.h"
#include "platform/ble/bluez/BluezValue.h"

namespace iotBtWindows::ble::bluez {

// An org.bluez.GattService1 object. Its characteristics are the GattCharacteristic1 objects whose
// Service is this one: the uncached lookup asks BlueZ again (GetManagedObjects), the synchronous
// one answers from those found with the service.
class BluezGattService : public GattDeviceService {
public:
    BluezGattService(std::string path, Guid uuid, std::shared_ptr<BluezLink> link,
                     std::vector<GattCharacteristicPtr> characteristics);

    Guid uuid() const override { return uuid_; }
    AsyncOperationPtr<GattCharacteristicsResult> getCharacteristicsAsync(
        BluetoothCacheMode cacheMode) override;
    std::vector<GattCharacteristicPtr> getCharacteristics(const Guid& characteristicUuid) override;

    // Bus thread: new objects for what the lookup found under a device or service (in path
    // order, which is BlueZ's attribute order); objects with a UUID that is not one are skipped.
    static std::vector<GattDeviceServicePtr> servicesOf(const BluezObjects& objects,
                                                        const std::string& devicePath,
                                                        const std::shared_ptr<BluezLink>& link);
    static std::vector<GattCharacteristicPtr> characteristicsOf(
        const BluezObjects& objects, const std::string& servicePath,
        const std::shared_ptr<BluezLink>& link);

private:
    const std::string path;
    const Guid uuid_;
    const std::shared_ptr<BluezLink> link;
    const std::vector<GattCharacteristicPtr> known;
};

} // namespace iotBtWindows::ble::bluez
