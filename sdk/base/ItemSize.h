#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "korvane/kvIotSdkCodes.h"

namespace iotSdk {

// Number of buffered items of a unit (item ids 0 to 14).
inline constexpr size_t kBufferedItemCount = KV_ITEM_BUFFERED_COUNT;

// Length in bytes of every buffered item's value, indexed by item id.
inline constexpr uint64_t ItemSize[kBufferedItemCount] = {
    KV_ITEMSIZE_AUDIO,           KV_ITEMSIZE_CHARGE_MODE,    KV_ITEMSIZE_FLASH_MODE,
    KV_ITEMSIZE_FLASH_POWER,     KV_ITEMSIZE_FRIENDLY_NAME,  KV_ITEMSIZE_GROUP,
    KV_ITEMSIZE_HEAD_STATUS,     KV_ITEMSIZE_MOD_LAMP_POWER, KV_ITEMSIZE_MOD_LAMP_PERCENTAGE,
    KV_ITEMSIZE_MOD_LAMP_STATUS, KV_ITEMSIZE_PHOTOCELL,      KV_ITEMSIZE_STANDBY,
    KV_ITEMSIZE_RADIO_STATUS,    KV_ITEMSIZE_FLASH_COUNT,    KV_ITEMSIZE_AUTO_OFF,
};

// The longest buffered item's length (the friendly name).
inline constexpr size_t kMaxItemSize =
    static_cast<size_t>(*std::max_element(std::begin(ItemSize), std::end(ItemSize)));

// The byte of the radio status value that carries its flag; bytes 0 and 1 are always 0.
inline constexpr size_t kRadioStatusFlagByte = 2;

// Length of a buffered item's value; 0 for an id outside the table.
constexpr uint64_t itemSizeOf(uint64_t item) {
    return item < kBufferedItemCount ? ItemSize[item] : 0;
}

} // namespace iotSdk
