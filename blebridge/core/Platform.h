#pragma once

namespace iotBtWindows {

struct BleContext;
class BridgeDevice;
class BleManager;

// Factory of a backend's objects.
class Platform {
public:
    explicit Platform(BleContext* context) : context(context) {}
    virtual ~Platform() = default;

    // A new bridge object of the backend for the context.
    virtual BridgeDevice* createBridgeDevice() = 0;
    // The backend's scanner for the context; it is the instance's API handle.
    virtual BleManager* createBleManager() = 0;

    BleContext* context;
};

} // namespace iotBtWindows
