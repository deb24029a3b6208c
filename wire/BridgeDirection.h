#pragma once

#include <cstdint>

namespace iotSdk {

// The direction byte that opens a radio frame. The bridge's radio knows 0xF7 (all units) and
// 0xFA (one unit), which a USB bridge takes as they are; on the BLE link the frame carries
// 0x20 and 0x00 instead, and the packets or the bridge put the radio's code back.
struct BridgeDirection {
    static constexpr uint8_t kUsbToAllUnits = 0xF7;
    static constexpr uint8_t kUsbToSingleUnit = 0xFA;
    static constexpr uint8_t kBleToAllUnits = 0x20;
    static constexpr uint8_t kBleToSingleUnit = 0x00;

    // The radio's code for a BLE frame's direction byte; any other byte stays as it is.
    static constexpr uint8_t radioCode(uint8_t bleDirection) {
        switch (bleDirection) {
        case kBleToSingleUnit:
            return kUsbToSingleUnit;
        case kBleToAllUnits:
            return kUsbToAllUnits;
        default:
            return bleDirection;
        }
    }
};

} // namespace iotSdk
