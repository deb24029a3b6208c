#pragma once

#include <cstddef>
#include <cstdint>

namespace iotSdk {

// Property ids of a bridge.
namespace BridgeProperty {
constexpr uint32_t ProductId = 0;      // 1 byte
constexpr uint32_t Connected = 1;      // 1 byte
constexpr uint32_t MatchedProduct = 2; // 1 byte
constexpr uint32_t Name = 3;           // 32 bytes
constexpr uint32_t Address = 4;        // 8 bytes
constexpr uint32_t Count = 5;
} // namespace BridgeProperty

// Byte size of each property, by id.
inline constexpr size_t kBridgePropertySizes[BridgeProperty::Count] = {1, 1, 1, 32, 8};

} // namespace iotSdk
