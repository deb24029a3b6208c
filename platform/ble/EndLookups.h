#pragma once

#include "platform/ble/BleTypes.h"

namespace iotBtWindows::ble {

// Ends what the layer still does on its own for lookups that have answered (over BlueZ: the
// discovery that seeks a device a lookup did not find), for every user of the layer in the
// process; a library calls it when its host releases it. Optional: an implementation of the
// layer may leave it out, so callers test its address first.
KV_BLE_PLATFORM_API void endLookups() KV_BLE_PLATFORM_OPTIONAL;

} // namespace iotBtWindows::ble
