#pragma once

#include "platform/ble/BleTypes.h"

namespace iotBtWindows {

// The GATT service a bridge offers: frames are written without response to the write
// characteristic, answers arrive as notifications of the notify characteristic.
struct BridgeService {
    static constexpr const char* serviceText = "6e400001-b5a3-f393-e0a9-e50e24dcca9e";
    static constexpr const char* writeCharacteristicText = "6e400002-b5a3-f393-e0a9-e50e24dcca9e";
    static constexpr const char* notifyCharacteristicText = "6e400003-b5a3-f393-e0a9-e50e24dcca9e";

    static constexpr ble::Guid service{
        0x6e400001, 0xb5a3, 0xf393, {0xe0, 0xa9, 0xe5, 0x0e, 0x24, 0xdc, 0xca, 0x9e}};
    static constexpr ble::Guid writeCharacteristic{
        0x6e400002, 0xb5a3, 0xf393, {0xe0, 0xa9, 0xe5, 0x0e, 0x24, 0xdc, 0xca, 0x9e}};
    static constexpr ble::Guid notifyCharacteristic{
        0x6e400003, 0xb5a3, 0xf393, {0xe0, 0xa9, 0xe5, 0x0e, 0x24, 0xdc, 0xca, 0x9e}};
};

} // namespace iotBtWindows
