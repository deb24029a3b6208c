#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace iotSdk {

// What the host tells the SDK about one product (a flash unit model or a bridge model).
// Created zeroed on the first addProduct for its id and never removed.
struct ProductRecord {
    // Byte i has the meaning of unit attribute i: 26 family, 28 radio kind, 33-36 power limits,
    // 39 standby capability; the other bytes are the host's.
    std::array<uint8_t, 40> descriptor{};
    std::array<uint8_t, 2> hostBytesA{};
    // Friendly name of a unit that cannot report its own.
    std::array<uint8_t, 16> defaultName{};
    std::array<uint8_t, 4> hostBytesB{};
    // Firmware version (major * 256 + minor) to the command codes that version supports.
    std::map<int32_t, std::vector<uint8_t>> commandsByVersion;
    // [0] the prefix of a bridge model's advertised BLE name; [1] stored for the host.
    std::array<std::string, 2> names;
};

// Field kinds of addProduct, in the Java binding's numbering (the C binding maps onto it).
namespace ProductKind {
constexpr int32_t Descriptor = 0;
constexpr int32_t HostBytesA = 1;
constexpr int32_t Commands = 2;
constexpr int32_t DefaultName = 3;
constexpr int32_t BleName = 4;
constexpr int32_t SecondName = 5;
constexpr int32_t HostBytesB = 6;
} // namespace ProductKind

} // namespace iotSdk
