#pragma once

#include <array>
#include <cstdint>

namespace iotSdk {

// The bridge's own commands, on both links. The value is the column of kBridgeCommandCodes; every
// frame handed to a transport starts with one of these codes (behind the report id on USB).
enum class BridgeCommand : uint8_t {
    Configure = 0,     // USB: channel B, mode, extra; BLE: mode, channel B, extra
    SetRfChannel = 1,  // the radio channel
    TriggerMode = 2,   // kTriggerModeBegin or kTriggerModeEnd
    RadioTransmit = 3, // a radio frame to the units
    Poll = 4,          // no payload
    Trigger = 5,       // 0x02, group code, 0x00
    Identity = 6,      // no payload
    Status = 7,        // no payload
    Setup = 8,         // two setup bytes
};

constexpr int32_t kBridgeCommandCount = 9;

// The two links, as the rows of kBridgeCommandCodes.
inline constexpr int32_t kBridgeLinkUsb = 0;
inline constexpr int32_t kBridgeLinkBle = 1;

// Rows: link 0 (USB), link 1 (BLE).
inline constexpr std::array<std::array<uint8_t, kBridgeCommandCount>, 2> kBridgeCommandCodes = {{
    {0x01, 0x07, 0x45, 0x03, 0x04, 0x06, 0xFA, 0x13, 0x49},
    {0x03, 0x06, 0x07, 0x04, 0x05, 0x08, 0x12, 0x02, 0x01},
}};

// The code of a command on a link (0 USB, any other value BLE).
constexpr uint8_t bridgeCommandCode(int32_t link, BridgeCommand command) {
    return kBridgeCommandCodes[link != 0 ? 1 : 0][static_cast<uint8_t>(command)];
}
constexpr uint8_t usbCommandCode(BridgeCommand command) {
    return bridgeCommandCode(kBridgeLinkUsb, command);
}
constexpr uint8_t bleCommandCode(BridgeCommand command) {
    return bridgeCommandCode(kBridgeLinkBle, command);
}

// The payloads of BridgeCommand::TriggerMode that begin and end trigger mode.
inline constexpr std::array<uint8_t, 3> kTriggerModeBegin = {0x54, 0x4D, 0x01};
inline constexpr std::array<uint8_t, 3> kTriggerModeEnd = {0x54, 0x4D, 0x00};

// First payload byte of BridgeCommand::Trigger.
inline constexpr uint8_t kTriggerPrefix = 0x02;

// Second payload byte of BridgeCommand::Trigger for a group mask: one group 1, 2, 4 or 8 has
// its own code; any other mask fires every group.
constexpr uint8_t triggerGroupCode(uint32_t groups) {
    switch (groups) {
    case 1:
        return 0xC0;
    case 2:
        return 0xD0;
    case 4:
        return 0xE0;
    case 8:
        return 0xF0;
    default:
        return 0xFF;
    }
}

} // namespace iotSdk
