#pragma once

#include "blebridge/core/Platform.h"

namespace bleTest {

// The backend of the test bridge library: advertisement discovery and a GATT connection in
// the manner of a real backend, over whatever platform layer the library is linked with.
class TestPlatform : public iotBtWindows::Platform {
public:
    using Platform::Platform;

    iotBtWindows::BridgeDevice* createBridgeDevice() override;
    iotBtWindows::BleManager* createBleManager() override;
};

} // namespace bleTest
