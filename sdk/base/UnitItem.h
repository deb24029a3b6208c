#pragma once

#include <cstddef>
#include <cstdint>

namespace iotSdk {

// Item ids of a unit; an item id is also the option index of the item's command code.
namespace UnitItem {
constexpr uint64_t Audio = 0;
constexpr uint64_t ChargeMode = 1;
constexpr uint64_t FlashMode = 2;
constexpr uint64_t FlashPower = 3;
constexpr uint64_t FriendlyName = 4;
constexpr uint64_t Group = 5;
constexpr uint64_t HeadStatus = 6;
constexpr uint64_t ModLampPower = 7;
constexpr uint64_t ModLampPercentage = 8;
constexpr uint64_t ModLampStatus = 9;
constexpr uint64_t Photocell = 10;
constexpr uint64_t Standby = 11;
constexpr uint64_t RadioStatus = 12;
constexpr uint64_t FlashCount = 13;
constexpr uint64_t AutoOff = 14;
constexpr uint64_t Trigger = 15;
constexpr uint64_t OldStandby = 16;
constexpr uint64_t RadioInfo = 17;
constexpr uint64_t Summary = 18;
constexpr uint64_t ScanUnit = 19;
constexpr uint64_t EepromWrite = 20;
constexpr uint64_t Address = 21;
constexpr uint64_t Restart = 22;
// Items 0 to 22 have a supported flag; slots are indexed by item id over the same range.
constexpr size_t Count = 23;
} // namespace UnitItem

} // namespace iotSdk
