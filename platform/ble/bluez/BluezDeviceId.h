#pragma once

#include <cstdint>
#include <string>

#include "platform/ble/BleTypes.h"

namespace iotBtWindows::ble::bluez {

// The device interface id the layer gives a device: "BLUEZ#{service}_aabbccddeeff#/object/path".
// The twelve hexadecimal digits after the first underscore are the Bluetooth address, as on the
// platform whose ids the bridge libraries parse; the service is the one the device was found
// for (none for a device opened by address) and the rest is BlueZ's object path.
class BluezDeviceId {
public:
    static std::wstring make(const Guid* service, uint64_t address, const std::string& path);
    // The service, Bluetooth address and object path of an id; false when the id is not one of
    // the layer's.
    static bool parse(const std::wstring& id, Guid* service, uint64_t* address, std::string* path);
};

} // namespace iotBtWindows::ble::bluez
