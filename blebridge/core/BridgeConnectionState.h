#pragma once

#include <cstdint>

namespace iotBtWindows {

// The GATT connection state of a bridge (BridgeDelegate::state); which states a backend passes
// through is the backend's.
enum class BridgeConnectionState : int32_t {
    Idle = 0,
    DeviceReady = 1,
    Discovering = 2,
    NotifyEnabled = 3,
    Connected = 4,
    Failed = 5,
};

} // namespace iotBtWindows
