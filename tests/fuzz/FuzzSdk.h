#pragma once

// The instance both fuzz targets start from: the command codes and frame codes of a small
// studio, and a few products that support every item.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "korvane/kvIotSdk.h"

namespace fuzzSdk {

// Items 0-22 have the command code 0x20 + item.
constexpr uint8_t kItemCount = 23;
constexpr uint8_t codeOf(uint8_t item) { return static_cast<uint8_t>(0x20 + item); }

struct Product {
    uint8_t id;
    uint8_t radioKind;
    uint8_t family;
};

// A new instance with the codes above, the parameter bit 0x80 and the frame codes of a studio,
// and the products, each supporting every item under firmware 0x0100.
inline uint64_t makeSdk(std::initializer_list<Product> products) {
    constexpr uint32_t kDescriptorKind = 0;
    constexpr uint32_t kCommandsKind = 2;
    constexpr uint32_t kFirmwareKey = 0x0100;
    const uint64_t sdk = kvIotSdk_factoryApi(0, 0);
    std::vector<uint8_t> codes;
    for (uint8_t item = 0; item < kItemCount; ++item) {
        kvIotSdk_set(sdk, item, codeOf(item));
        codes.push_back(codeOf(item));
    }
    const uint8_t frameCodes[][2] = {{23, 0x80}, {24, 0x11}, {25, 0x57}, {26, 0xF7},
                                     {27, 0xFA}, {29, 0x3C}, {30, 0x3D}};
    for (const auto& [index, value] : frameCodes) {
        kvIotSdk_set(sdk, index, value);
    }
    for (const Product& product : products) {
        uint8_t descriptor[40] = {};
        descriptor[26] = product.family;
        descriptor[28] = product.radioKind;
        descriptor[33] = 10;
        descriptor[34] = 70;
        descriptor[35] = 20;
        descriptor[36] = 80;
        descriptor[39] = 1;
        kvIotSdk_addProduct(sdk, product.id, kDescriptorKind, sizeof(descriptor), descriptor, 0);
        kvIotSdk_addProduct(sdk, product.id, kCommandsKind, static_cast<uint32_t>(codes.size()),
                            codes.data(), kFirmwareKey);
    }
    return sdk;
}

} // namespace fuzzSdk
