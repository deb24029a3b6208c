/*
 * Writes each diagnostic text to standard error with a fixed prefix.
 */
#include "platform/ble/bluez/BluezLog.h"

#include <cstdio>

namespace iotBtWindows::ble::bluez {

void BluezLog::line(const std::string& text) {
    std::fprintf(stderr, "kvBlePlatform: %s\n", text.c_str());
}

} // namespace iotBtWindows::ble::bluez
