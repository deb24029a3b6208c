#pragma once

#include <systemd/sd-bus.h>

#include <string>
#include <vector>

#include "platform/ble/BleTypes.h"
#include "platform/ble/bluez/BluezValue.h"

namespace iotBtWindows::ble::bluez {

// Reading and writing the D-Bus messages BlueZ exchanges. The readers return sd-bus's negative
// error code when a message does not have the expected shape.
class BluezMessage {
public:
    // The platform error code of the layer's failures (PlatformError::code).
    static constexpr int32_t kErrorCode = static_cast<int32_t>(0x80004005u);

    static int readValue(sd_bus_message* message, BluezValue* value);         // v
    static int readProperties(sd_bus_message* message, BluezProperties* out); // a{sv}
    static int readInterfaces(sd_bus_message* message, BluezInterfaces* out); // a{sa{sv}}
    static int readObjects(sd_bus_message* message, BluezObjects* out);       // a{oa{sa{sv}}}

    // A method reply that is an error, its name and text ("name: message").
    static bool isError(sd_bus_message* reply);
    static std::string errorText(sd_bus_message* reply);
    // The GATT status an error reply stands for.
    static GattCommunicationStatus statusOf(sd_bus_message* reply);

    // "AA:BB:CC:DD:EE:FF" as a 48-bit number; false when the text is not an address.
    static bool parseAddress(const std::string& text, uint64_t* address);
    // A UUID's text, lower case, and back; false when the text is not a UUID.
    static bool parseUuid(const std::string& text, Guid* uuid);
    static std::string uuidText(const Guid& uuid);
};

} // namespace iotBtWindows::ble::bluez
