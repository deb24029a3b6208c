#pragma once

#include <cstddef>
#include <cstdint>

namespace iotSdk {

// Number of buffered items of a unit (item ids 0 to 14).
inline constexpr size_t kBufferedItemCount = 15;

// Length in bytes of every buffered item's value, indexed by item id.
inline constexpr uint64_t ItemSize[kBufferedItemCount] = {
    1,  // 0 audio
    1,  // 1 charge mode
    11, // 2 flash mode
    3,  // 3 flash power
    16, // 4 friendly name
    1,  // 5 group
    6,  // 6 head status
    2,  // 7 modelling lamp power
    1,  // 8 modelling lamp percentage
    2,  // 9 modelling lamp status
    2,  // 10 photocell mode
    2,  // 11 standby
    3,  // 12 radio status
    4,  // 13 flash count
    3,  // 14 auto-off
};

// Length of a buffered item's value; 0 for an id outside the table.
constexpr uint64_t itemSizeOf(uint64_t item) {
    return item < kBufferedItemCount ? ItemSize[item] : 0;
}

} // namespace iotSdk
