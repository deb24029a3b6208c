#pragma once

#include <cstddef>
#include <cstdint>

#include "korvane/kvIotSdkCodes.h"

namespace iotSdk {

// Item ids of a unit; an item id is also the option index of the item's command code.
namespace UnitItem {
constexpr uint64_t Audio = KV_ITEM_AUDIO;
constexpr uint64_t ChargeMode = KV_ITEM_CHARGE_MODE;
constexpr uint64_t FlashMode = KV_ITEM_FLASH_MODE;
constexpr uint64_t FlashPower = KV_ITEM_FLASH_POWER;
constexpr uint64_t FriendlyName = KV_ITEM_FRIENDLY_NAME;
constexpr uint64_t Group = KV_ITEM_GROUP;
constexpr uint64_t HeadStatus = KV_ITEM_HEAD_STATUS;
constexpr uint64_t ModLampPower = KV_ITEM_MOD_LAMP_POWER;
constexpr uint64_t ModLampPercentage = KV_ITEM_MOD_LAMP_PERCENTAGE;
constexpr uint64_t ModLampStatus = KV_ITEM_MOD_LAMP_STATUS;
constexpr uint64_t Photocell = KV_ITEM_PHOTOCELL;
constexpr uint64_t Standby = KV_ITEM_STANDBY;
constexpr uint64_t RadioStatus = KV_ITEM_RADIO_STATUS;
constexpr uint64_t FlashCount = KV_ITEM_FLASH_COUNT;
constexpr uint64_t AutoOff = KV_ITEM_AUTO_OFF;
constexpr uint64_t Trigger = KV_ITEM_TRIGGER;
constexpr uint64_t OldStandby = KV_ITEM_OLD_STANDBY;
constexpr uint64_t RadioInfo = KV_ITEM_RADIO_INFO;
constexpr uint64_t Summary = KV_ITEM_SUMMARY;
constexpr uint64_t ScanUnit = KV_ITEM_SCAN_UNIT;
constexpr uint64_t EepromWrite = KV_ITEM_EEPROM_WRITE;
constexpr uint64_t Address = KV_ITEM_ADDRESS;
constexpr uint64_t Restart = KV_ITEM_RESTART;
// Items 0 to 22 have a supported flag; slots are indexed by item id over the same range.
constexpr size_t Count = KV_ITEM_COUNT;
} // namespace UnitItem

} // namespace iotSdk
