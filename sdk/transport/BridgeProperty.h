#pragma once

#include <cstddef>
#include <cstdint>

#include "korvane/kvIotSdkCodes.h"

namespace iotSdk {

// Property ids of a bridge.
namespace BridgeProperty {
constexpr uint32_t ProductId = KV_BRIDGEPROP_PRODUCT_ID;
constexpr uint32_t Connected = KV_BRIDGEPROP_CONNECTED;
constexpr uint32_t MatchedProduct = KV_BRIDGEPROP_MATCHED_PRODUCT;
constexpr uint32_t Name = KV_BRIDGEPROP_NAME;
constexpr uint32_t Address = KV_BRIDGEPROP_ADDRESS;
constexpr uint32_t Count = KV_BRIDGEPROP_COUNT;
} // namespace BridgeProperty

// Byte size of each property, by id.
inline constexpr size_t kBridgePropertySizes[BridgeProperty::Count] = {
    KV_BRIDGEPROP_PRODUCT_ID_SIZE, KV_BRIDGEPROP_CONNECTED_SIZE, KV_BRIDGEPROP_MATCHED_PRODUCT_SIZE,
    KV_BRIDGEPROP_NAME_SIZE,       KV_BRIDGEPROP_ADDRESS_SIZE,
};

} // namespace iotSdk
