#include "blebridge/win10/PlatformWindows10.h"

#include "blebridge/core/Util.h"
#include "blebridge/win10/BleManagerWindows10.h"
#include "blebridge/win10/BridgeDeviceWindows10.h"

namespace iotBtWindows {

BridgeDevice* PlatformWindows10::createBridgeDevice() { return new BridgeDeviceWindows10(context); }

BleManager* PlatformWindows10::createBleManager() { return new BleManagerWindows10(context); }

// This library's backend.
Platform* Util::createPlatform() { return new PlatformWindows10(context); }

} // namespace iotBtWindows
