#pragma once

#include <string>

#include "platform/ble/bluez/BluezDeviceRecord.h"

namespace iotBtWindows::ble::bluez {

// Follows BlueZ's devices (the watchers); called on the bus thread, must not block.
class BluezDeviceListener {
public:
    virtual ~BluezDeviceListener() = default;
    // The device is known now, as reported; advertised when the report is a sign of an
    // advertisement just received (a new device, or a change of what advertisements carry).
    virtual void deviceUpdated(const BluezDeviceRecord& device, bool advertised) = 0;
    virtual void deviceGone(const std::string& path) = 0;
    // Every device known when the listener began has been told (also when there is no BlueZ).
    virtual void enumerated() = 0;
};

} // namespace iotBtWindows::ble::bluez
