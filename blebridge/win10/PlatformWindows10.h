#pragma once

#include "blebridge/core/Platform.h"

namespace iotBtWindows {

// The Windows 10 backend's objects: advertisement discovery and the uncached GATT connection.
class PlatformWindows10 : public Platform {
public:
    using Platform::Platform;

    BridgeDevice* createBridgeDevice() override;
    BleManager* createBleManager() override;
};

} // namespace iotBtWindows
