#pragma once

#include <cstddef>
#include <cstdint>

// The USB bridge's side of the wire: every hid_open of the SDK asks for this vendor and
// product, and a simulated bridge presents the same pair. A frame goes out as one output
// report (report id 0, bridge command, payload, zeros); answers come as input reports.
namespace iotSdk {
inline constexpr uint16_t kBridgeUsbVendorId = 0x1D50;
inline constexpr uint16_t kBridgeUsbProductId = 0x6190;
inline constexpr size_t kUsbOutputReportSize = 65;
inline constexpr size_t kUsbInputReportSize = 60;
} // namespace iotSdk
