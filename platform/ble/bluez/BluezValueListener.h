#pragma once

#include "platform/ble/BleTypes.h"

namespace iotBtWindows::ble::bluez {

// Receives the Value changes of one characteristic object; called on the bus thread.
class BluezValueListener {
public:
    virtual ~BluezValueListener() = default;
    virtual void valueReported(const Buffer& value) = 0;
};

} // namespace iotBtWindows::ble::bluez
