#pragma once

#include "sdk/transport/SdkBleLibrary.h"

namespace iotSdk {

// The core's exports as a BLE bridge library calls them back: each forwarder takes the host
// context the library was created with (the SDK handle) and passes it on as the export's handle.
class SdkBleHostCallbacks {
public:
    static SdkBleLibrary::Callbacks callbacks();
};

} // namespace iotSdk
