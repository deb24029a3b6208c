#pragma once

#include <string>

namespace iotBtWindows::ble::bluez {

// The layer's diagnostics: one line each on standard error.
class BluezLog {
public:
    static void line(const std::string& text);
};

} // namespace iotBtWindows::ble::bluez
