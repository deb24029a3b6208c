#pragma once

// What the layer reads of BlueZ's objects: the properties it uses, by interface, by object path.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace iotBtWindows::ble::bluez {

// One property value; the types the layer reads (others are skipped and stay None).
struct BluezValue {
    enum class Kind { None, Text, Flag, Number, Bytes, Texts };

    Kind kind = Kind::None;
    std::string text;               // s, o
    bool flag = false;              // b
    int64_t number = 0;             // n, q, i, u
    std::vector<uint8_t> bytes;     // ay
    std::vector<std::string> texts; // as
};

using BluezProperties = std::map<std::string, BluezValue>;
using BluezInterfaces = std::map<std::string, BluezProperties>;
using BluezObjects = std::map<std::string, BluezInterfaces>;

} // namespace iotBtWindows::ble::bluez
