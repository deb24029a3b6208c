#pragma once

// Building blocks for implementations of the platform layer: a device's information as it was
// when the object was made.

#include <string>
#include <utility>

#include "platform/ble/DeviceInformation.h"

namespace iotBtWindows::ble::support {

class FixedDeviceInformation : public DeviceInformation {
public:
    FixedDeviceInformation(std::wstring name, std::wstring id)
        : name_(std::move(name)), id_(std::move(id)) {}

    std::wstring name() const override { return name_; }
    std::wstring id() const override { return id_; }

private:
    const std::wstring name_;
    const std::wstring id_;
};

} // namespace iotBtWindows::ble::support
