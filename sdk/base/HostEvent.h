#pragma once

#include <cstdint>

#include "korvane/kvIotSdkCodes.h"
#include "sdk/base/LinkType.h"

namespace iotSdk {

// Messages to the host: (type, subtype, a, b, c, d).
namespace HostEvent {
constexpr int32_t InitialisedType = KV_EVENT_INITIALISED_TYPE;
constexpr int32_t InitialisedSubtype = KV_EVENT_INITIALISED_SUBTYPE;
constexpr int32_t ScanningType = KV_EVENT_SCANNING_TYPE;
constexpr int32_t ScanningSubtype = KV_EVENT_SCANNING_SUBTYPE;
constexpr int32_t BridgeAvailableType = KV_EVENT_BRIDGE_AVAILABLE_TYPE;
constexpr int32_t BridgeAvailableSubtype = KV_EVENT_BRIDGE_AVAILABLE_SUBTYPE;
constexpr int32_t UnitFoundType = KV_EVENT_UNIT_FOUND_TYPE;
constexpr int32_t UnitFoundSubtype = KV_EVENT_UNIT_FOUND_SUBTYPE;
constexpr int32_t ItemChangedType = KV_EVENT_ITEM_CHANGED_TYPE;
} // namespace HostEvent

// Subtype of an item-changed message; a value set's number is also its change kind.
enum class ItemChange : uint32_t {
    Reported = KV_ITEMCHANGE_REPORTED,
    Requested = KV_ITEMCHANGE_REQUESTED,
    WriteAbandoned = KV_ITEMCHANGE_WRITE_ABANDONED,
    WriteConfirmed = KV_ITEMCHANGE_WRITE_CONFIRMED,
};

} // namespace iotSdk
