#pragma once

#include "blebridge/core/Platform.h"

namespace iotBtWindows {

// The Windows 8.1 backend's factory: device-watcher discovery and bridges that open their
// service straight from the device record the watcher delivered.
class PlatformWindows8 : public Platform {
public:
    using Platform::Platform;

    BridgeDevice* createBridgeDevice() override;
    BleManager* createBleManager() override;
};

} // namespace iotBtWindows
