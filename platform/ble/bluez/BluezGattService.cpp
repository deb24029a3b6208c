/*
 * Builds service and characteristic objects from a snapshot of BlueZ's object tree. servicesOf()
 * picks the services of a device and calls characteristicsOf() for each, so a service starts out
 * with its characteristics already found. A later asynchronous request takes a new snapshot and
 * runs characteristicsOf() again. Ownership is decided by the Device or Service property of an
 * object, not by its path, and the device's link is shared with every object made.
 */
#include "platform/ble/bluez/BluezGattService.h"

#include <utility>

#include "platform/ble/bluez/BluezGattCharacteristic.h"
#include "platform/ble/bluez/BluezLog.h"
#include "platform/ble/bluez/BluezMessage.h"
#include "platform/ble/bluez/BluezWorld.h"

namespace iotBtWindows::ble::bluez {

namespace {

// The object's UUID and its owner (Device of a service, Service of a characteristic).
bool describe(const std::string& path, const BluezProperties& properties, const char* ownerName,
              Guid* uuid, std::string* owner) {
    // The owner is checked first, and an object without one is passed over silently; a bad UUID is
    // logged. The caller compares the owner only afterwards, so the log can also name objects that
    // belong to other devices.
    auto uuidValue = properties.find("UUID");
    auto ownerValue = properties.find(ownerName);
    if (ownerValue == properties.end() || ownerValue->second.kind != BluezValue::Kind::Text) {
        return false;
    }
    *owner = ownerValue->second.text;
    if (uuidValue == properties.end() || uuidValue->second.kind != BluezValue::Kind::Text ||
        !BluezMessage::parseUuid(uuidValue->second.text, uuid)) {
        BluezLog::line("GATT object " + path + " has no valid UUID; skipped");
        return false;
    }
    return true;
}

} // namespace

// The characteristics given here are fixed for the life of the service; later lookups do not
// replace them.
BluezGattService::BluezGattService(std::string path, Guid uuid, std::shared_ptr<BluezLink> link,
                                   std::vector<GattCharacteristicPtr> characteristics)
    : path(std::move(path)),
      uuid_(uuid),
      link(std::move(link)),
      known(std::move(characteristics)) {}

// The cache mode is ignored: each call looks the objects up anew. Path and link are copied into
// the callback, so it does not depend on this service still existing.
AsyncOperationPtr<GattCharacteristicsResult> BluezGattService::getCharacteristicsAsync(
    BluetoothCacheMode) {
    return BluezWorld::lookup<GattCharacteristicsResult>(
        [path = path, link = link](const BluezObjects& objects, GattCharacteristicsResult& result) {
            result.characteristics = characteristicsOf(objects, path, link);
        });
}

std::vector<GattCharacteristicPtr> BluezGattService::getCharacteristics(
    const Guid& characteristicUuid) {
    // Answered from the stored list without a call to BlueZ, so it does not see characteristics
    // that appeared later.
    return support::characteristicsWithUuid(known, characteristicUuid);
}

std::vector<GattDeviceServicePtr> BluezGattService::servicesOf(
    const BluezObjects& objects, const std::string& devicePath,
    const std::shared_ptr<BluezLink>& link) {
    std::vector<GattDeviceServicePtr> services;
    // Walks the whole snapshot, as objects of all adapters and devices are in one map. The result
    // is empty when nothing matches.
    for (const auto& [path, interfaces] : objects) {
        auto service = interfaces.find(BluezWorld::kService);
        Guid uuid;
        std::string device;
        // The order of the tests matters: the properties may be read only once the interface is
        // known to be there, and the owner is filled in by describe().
        if (service == interfaces.end() ||
            !describe(path, service->second, "Device", &uuid, &device) || device != devicePath) {
            continue;
        }
        // This goes through the snapshot once more for each matching service.
        services.push_back(std::make_shared<BluezGattService>(
            path, uuid, link, characteristicsOf(objects, path, link)));
    }
    return services;
}

std::vector<GattCharacteristicPtr> BluezGattService::characteristicsOf(
    const BluezObjects& objects, const std::string& servicePath,
    const std::shared_ptr<BluezLink>& link) {
    std::vector<GattCharacteristicPtr> characteristics;
    for (const auto& [path, interfaces] : objects) {
        auto characteristic = interfaces.find(BluezWorld::kCharacteristic);
        Guid uuid;
        std::string service;
        if (characteristic == interfaces.end() ||
            !describe(path, characteristic->second, "Service", &uuid, &service) ||
            service != servicePath) {
            continue;
        }
        // make() registers the new object for its value at once, which ties this function to the
        // bus thread. Two lookups of the same service give two separate objects that both listen
        // on the same path.
        characteristics.push_back(BluezGattCharacteristic::make(path, uuid, link));
    }
    return characteristics;
}

} // namespace iotBtWindows::ble::bluez
