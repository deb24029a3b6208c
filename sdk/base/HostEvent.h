#pragma once

#include <cstdint>

#include "sdk/base/LinkType.h"

namespace iotSdk {

// Messages to the host: (type, subtype, a, b, c, d).
namespace HostEvent {
constexpr int32_t InitialisedType = 4, InitialisedSubtype = 9;
constexpr int32_t ScanningType = 4, ScanningSubtype = 12;
constexpr int32_t BridgeAvailableType = 6, BridgeAvailableSubtype = 5;
constexpr int32_t UnitFoundType = 6, UnitFoundSubtype = 0;
constexpr int32_t ItemChangedType = 12;
} // namespace HostEvent

// Subtype of an item-changed message; a value set's number is also its change kind.
enum class ItemChange : uint32_t {
    Reported = 0,
    Requested = 1,
    WriteAbandoned = 2,
    WriteConfirmed = 3,
};

} // namespace iotSdk
