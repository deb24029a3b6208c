#pragma once

#include <string>

namespace iotBtWindows::ble::bluez {

// Keeps the connection to one device wanted: while any object of the device (the device, its
// services and characteristics) holds one, the layer leaves the link up; a short while after
// the last one is gone, the layer asks BlueZ to disconnect (as the platform closes a device
// nobody holds).
class BluezLink {
public:
    explicit BluezLink(std::string path) : path_(std::move(path)) {}
    ~BluezLink();
    BluezLink(const BluezLink&) = delete;
    BluezLink& operator=(const BluezLink&) = delete;

    const std::string& path() const { return path_; }

private:
    const std::string path_;
};

} // namespace iotBtWindows::ble::bluez
