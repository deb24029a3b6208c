#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "korvane/kvIotSdkCodes.h"

namespace iotSdk {

// What the host tells the SDK about one product (a flash unit model or a bridge model).
// Created zeroed on the first addProduct for its id and never removed.
struct ProductRecord {
    // Byte i has the meaning of unit attribute i: 26 family, 28 radio kind, 33-36 power limits,
    // 39 standby capability; the other bytes are the host's.
    std::array<uint8_t, KV_PRODUCT_DESCRIPTOR_SIZE> descriptor{};
    std::array<uint8_t, KV_PRODUCT_HOST_BYTES_A_SIZE> hostBytesA{};
    // Friendly name of a unit that cannot report its own.
    std::array<uint8_t, KV_PRODUCT_DEFAULT_NAME_SIZE> defaultName{};
    std::array<uint8_t, KV_PRODUCT_HOST_BYTES_B_SIZE> hostBytesB{};
    // Firmware version (major * 256 + minor) to the command codes that version supports.
    std::map<int32_t, std::vector<uint8_t>> commandsByVersion;
    // [0] the prefix of a bridge model's advertised BLE name; [1] stored for the host.
    std::array<std::string, 2> names;
};

// Field kinds of addProduct, in the Java binding's numbering (the C binding maps onto it).
namespace ProductKind {
constexpr int32_t Descriptor = KV_PRODUCT_DESCRIPTOR;
constexpr int32_t HostBytesA = KV_PRODUCT_HOST_BYTES_A;
constexpr int32_t Commands = KV_PRODUCT_COMMANDS;
constexpr int32_t DefaultName = KV_PRODUCT_DEFAULT_NAME;
constexpr int32_t BleName = KV_JAVA_PRODUCT_BLE_NAME;
constexpr int32_t SecondName = KV_JAVA_PRODUCT_SECOND_NAME;
constexpr int32_t HostBytesB = KV_JAVA_PRODUCT_HOST_BYTES_B;
// The C binding's kind of the four host bytes (it has no name kinds).
constexpr int32_t HostBytesBOfC = KV_PRODUCT_HOST_BYTES_B;
} // namespace ProductKind

} // namespace iotSdk
