#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace iotBtWindows::ble::bluez {

// A 48-bit device address as BlueZ writes it: "AA:BB:CC:DD:EE:FF", most significant byte first.
// Header-only, so BlueZ's peers in the simulated studio and the tests write it the same way.
inline std::string addressText(uint64_t address) {
    char text[18] = {};
    std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X",
                  static_cast<unsigned>((address >> 40) & 0xFF),
                  static_cast<unsigned>((address >> 32) & 0xFF),
                  static_cast<unsigned>((address >> 24) & 0xFF),
                  static_cast<unsigned>((address >> 16) & 0xFF),
                  static_cast<unsigned>((address >> 8) & 0xFF),
                  static_cast<unsigned>(address & 0xFF));
    return text;
}

} // namespace iotBtWindows::ble::bluez
