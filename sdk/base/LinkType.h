#pragma once

#include <cstdint>

#include "korvane/kvIotSdkCodes.h"

namespace iotSdk {

// The module's two links, by index: also the link type that bridges and host messages carry.
constexpr int32_t kLinkTypeUsb = KV_LINKTYPE_USB;
constexpr int32_t kLinkTypeBle = KV_LINKTYPE_BLE;

} // namespace iotSdk
