#pragma once

#include "platform/ble/BleTypes.h"
#include "wire/BridgeUuids.h"

namespace iotBtWindows {

// The bridge's GATT service and its two characteristics (iotSdk::BridgeUuids) as texts and as
// the platform layer's GUIDs.
struct BridgeService {
    static constexpr const char* serviceText = iotSdk::BridgeUuids::kService;
    static constexpr const char* writeCharacteristicText =
        iotSdk::BridgeUuids::kWriteCharacteristic;
    static constexpr const char* notifyCharacteristicText =
        iotSdk::BridgeUuids::kNotifyCharacteristic;

    static constexpr ble::Guid service = iotSdk::BridgeUuids::guid<ble::Guid>(serviceText);
    static constexpr ble::Guid writeCharacteristic =
        iotSdk::BridgeUuids::guid<ble::Guid>(writeCharacteristicText);
    static constexpr ble::Guid notifyCharacteristic =
        iotSdk::BridgeUuids::guid<ble::Guid>(notifyCharacteristicText);
};

} // namespace iotBtWindows
