#include "blebridge/win81/PlatformWindows8.h"

#include "blebridge/core/Util.h"
#include "blebridge/win81/BleManagerWindows8.h"
#include "blebridge/win81/BridgeDeviceWindows8.h"

namespace iotBtWindows {

BridgeDevice* PlatformWindows8::createBridgeDevice() { return new BridgeDeviceWindows8(context); }

BleManager* PlatformWindows8::createBleManager() { return new BleManagerWindows8(context); }

// This library's backend.
Platform* Util::createPlatform() { return new PlatformWindows8(context); }

} // namespace iotBtWindows
