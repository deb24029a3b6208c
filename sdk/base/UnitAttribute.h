/*
 * Names the KV_ constants of the SDK's code header as typed C++ constants: indexes into a unit's
 * attribute bytes, and named values for two of those bytes, the radio kind and the link state.
 * Indexes are uint64_t and values are uint8_t, matching a byte kept at an index.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "korvane/kvIotSdkCodes.h"

namespace iotSdk {

// Index into a unit's 45 attribute bytes. 0-22 tell which items the unit supports.
namespace UnitAttribute {
// First of the flags for items 0 to 22; the flag of an item is at this index plus the item id.
constexpr uint64_t ItemSupported = KV_ATTR_ITEM_SUPPORTED;
constexpr uint64_t Address = KV_ATTR_ADDRESS; // three bytes, 23-25
constexpr uint64_t Family = KV_ATTR_FAMILY;
constexpr uint64_t ProductId = KV_ATTR_PRODUCT_ID;
constexpr uint64_t RadioKind = KV_ATTR_RADIO_KIND;
constexpr uint64_t MinFlashPower = KV_ATTR_MIN_FLASH_POWER;
constexpr uint64_t MaxFlashPower = KV_ATTR_MAX_FLASH_POWER;
constexpr uint64_t MinModLampPower = KV_ATTR_MIN_MOD_LAMP_POWER;
constexpr uint64_t MaxModLampPower = KV_ATTR_MAX_MOD_LAMP_POWER;
constexpr uint64_t FirmwareMajor = KV_ATTR_FIRMWARE_MAJOR;
constexpr uint64_t FirmwareMinor = KV_ATTR_FIRMWARE_MINOR;
constexpr uint64_t StandbyCapable = KV_ATTR_STANDBY_CAPABLE;
constexpr uint64_t LinkQuality = KV_ATTR_LINK_QUALITY;
constexpr uint64_t RadioId = KV_ATTR_RADIO_ID;
constexpr uint64_t LinkState = KV_ATTR_LINK_STATE;
// Number of attribute bytes, so the last valid index is Count - 1, which is 44, the link state.
constexpr size_t Count = KV_ATTR_COUNT;
} // namespace UnitAttribute

// Attribute 28: the unit's radio dialect.
namespace RadioKind {
constexpr uint8_t SecondGeneration = KV_RADIOKIND_SECOND_GENERATION;
constexpr uint8_t ChannelB = KV_RADIOKIND_CHANNEL_B;
constexpr uint8_t FirstGeneration = KV_RADIOKIND_FIRST_GENERATION;
} // namespace RadioKind

// Attribute 44.
namespace LinkState {
constexpr uint8_t New = KV_LINKSTATE_NEW;
constexpr uint8_t NoFreeRadioId = KV_LINKSTATE_NO_FREE_RADIO_ID;
constexpr uint8_t AddressPending = KV_LINKSTATE_ADDRESS_PENDING;
constexpr uint8_t AddressFailed = KV_LINKSTATE_ADDRESS_FAILED;
constexpr uint8_t RestartPending = KV_LINKSTATE_RESTART_PENDING;
constexpr uint8_t RestartFailed = KV_LINKSTATE_RESTART_FAILED;
constexpr uint8_t Ready = KV_LINKSTATE_READY;
} // namespace LinkState

} // namespace iotSdk
