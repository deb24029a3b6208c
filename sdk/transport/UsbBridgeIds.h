#pragma once

#include <cstdint>

// USB identity of the bridge: every hid_open of the SDK asks for this vendor and product, and
// a simulated bridge must present the same pair.
namespace iotSdk {
inline constexpr uint16_t kBridgeUsbVendorId = 0x1D50;
inline constexpr uint16_t kBridgeUsbProductId = 0x6190;
} // namespace iotSdk
