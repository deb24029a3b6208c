#pragma once

#include <cstdint>

// Indexes into the code table that the simulated flash units' frames use.
namespace iotSdk::sim {

// Option indexes of the frame codes.
constexpr int32_t kPadding = 23;
constexpr int32_t kFiller = 24;
constexpr int32_t kWriteCode = 25;
constexpr int32_t kToAll = 26;
constexpr int32_t kToOne = 27;
constexpr int32_t kNameParam = 29;
constexpr int32_t kNameOffset = 30;

// Item ids with a role of their own.
constexpr int32_t kItemName = 4;
constexpr int32_t kItemGroup = 5;
constexpr int32_t kItemStandby = 11;
constexpr int32_t kItemRadioStatus = 12;
constexpr int32_t kItemFlashCount = 13;
constexpr int32_t kItemTrigger = 15;
constexpr int32_t kItemOldStandby = 16;
constexpr int32_t kItemSummary = 18;
constexpr int32_t kItemScan = 19;
constexpr int32_t kItemEeprom = 20;
constexpr int32_t kItemAddress = 21;
constexpr int32_t kItemRestart = 22;

} // namespace iotSdk::sim
