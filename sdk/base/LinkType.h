#pragma once

#include <cstdint>

namespace iotSdk {

// The module's two links, by index: also the link type that bridges and host messages carry.
constexpr int32_t kLinkTypeUsb = 0;
constexpr int32_t kLinkTypeBle = 1;

} // namespace iotSdk
