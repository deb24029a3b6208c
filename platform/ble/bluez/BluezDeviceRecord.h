#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace iotBtWindows::ble::bluez {

// What the layer knows of one org.bluez.Device1 object, as BlueZ last reported it.
struct BluezDeviceRecord {
    std::string path;
    std::string adapter;
    uint64_t address = 0;
    bool hasName = false;
    std::string name; // the advertised name (Name)
    std::string alias;
    std::vector<std::string> uuids;
    bool hasRssi = false; // heard during the current discovery
    bool connected = false;
    bool servicesResolved = false;
};

} // namespace iotBtWindows::ble::bluez
