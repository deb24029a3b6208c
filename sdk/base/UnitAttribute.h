#pragma once

#include <cstddef>
#include <cstdint>

namespace iotSdk {

// Index into a unit's 45 attribute bytes. 0-22 tell which items the unit supports.
namespace UnitAttribute {
constexpr uint64_t ItemSupported = 0;
constexpr uint64_t Address = 23; // three bytes, 23-25
constexpr uint64_t Family = 26;
constexpr uint64_t ProductId = 27;
constexpr uint64_t RadioKind = 28;
constexpr uint64_t MinFlashPower = 33;
constexpr uint64_t MaxFlashPower = 34;
constexpr uint64_t MinModLampPower = 35;
constexpr uint64_t MaxModLampPower = 36;
constexpr uint64_t FirmwareMajor = 37;
constexpr uint64_t FirmwareMinor = 38;
constexpr uint64_t StandbyCapable = 39;
constexpr uint64_t LinkQuality = 40;
constexpr uint64_t RadioId = 43;
constexpr uint64_t LinkState = 44;
constexpr size_t Count = 45;
} // namespace UnitAttribute

// Attribute 28: the unit's radio dialect.
namespace RadioKind {
constexpr uint8_t SecondGeneration = 0;
constexpr uint8_t ChannelB = 1;
constexpr uint8_t FirstGeneration = 2;
} // namespace RadioKind

// Attribute 44.
namespace LinkState {
constexpr uint8_t New = 0;
constexpr uint8_t NoFreeRadioId = 1;
constexpr uint8_t AddressPending = 2;
constexpr uint8_t AddressFailed = 3;
constexpr uint8_t RestartPending = 4;
constexpr uint8_t RestartFailed = 5;
constexpr uint8_t Ready = 6;
} // namespace LinkState

} // namespace iotSdk
