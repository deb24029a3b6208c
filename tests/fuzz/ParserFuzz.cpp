// Fuzz target of the answer parser: arbitrary bytes from a bridge, handed to the SDK through
// kvIotSdk_decode and parsed by the worker's receive step, on an instance that knows the
// products of a small studio so that scan answers make units and later reports reach them.
//
// Input: byte 0 picks the active link (bit 0: 0 USB, 1 BLE); then frames, each a length byte
// followed by that many bytes (the last frame takes what is left).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/SdkContext.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"

namespace {

constexpr uint32_t kDescriptorKind = 0;
constexpr uint32_t kCommandsKind = 2;
constexpr uint32_t kFirmwareKey = 0x0100;

struct Product {
    uint8_t id;
    uint8_t radioKind;
    uint8_t family;
};
constexpr Product kProducts[] = {
    {50, 0, 0}, {51, 1, 0}, {52, 2, 0}, {53, 0, 4}, {54, 0, 5}, {55, 0, 2}, {60, 0, 3},
};

uint64_t makeSdk() {
    const uint64_t sdk = kvIotSdk_factoryApi(0, 0);
    // Command codes 0x20 + item, the parameter bit 0x80 and the frame codes of a studio.
    for (uint64_t item = 0; item <= 22; ++item) {
        kvIotSdk_set(sdk, item, static_cast<uint8_t>(0x20 + item));
    }
    const uint8_t frameCodes[][2] = {{23, 0x80}, {24, 0x11}, {25, 0x57}, {26, 0xF7},
                                     {27, 0xFA}, {29, 0x3C}, {30, 0x3D}};
    for (const auto& [index, value] : frameCodes) {
        kvIotSdk_set(sdk, index, value);
    }
    std::vector<uint8_t> codes;
    for (uint8_t item = 0; item <= 22; ++item) {
        codes.push_back(static_cast<uint8_t>(0x20 + item));
    }
    for (const Product& product : kProducts) {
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint64_t sdk = makeSdk();
    iotSdk::SdkContext* context = iotSdk::SdkHostCalls::contextOfModule(sdk);
    iotSdk::SdkTarvexModule* module = context->module;
    iotSdk::SdkRxTxThread* worker = context->rxTxThread;
    // The code map the start task would build; no transport is opened.
    for (uint8_t item = 0; item <= 22; ++item) {
        module->itemByCode[static_cast<uint8_t>(0x20 + item)] = item;
    }
    worker->reset();
    module->activeLink = (data[0] & 1) != 0 ? 1 : 0;
    size_t at = 1;
    while (at < size) {
        size_t length = data[at++];
        if (length > size - at) {
            length = size - at;
        }
        // The frame is copied by decode, so the parser sees exactly these bytes.
        kvIotSdk_decode(sdk, length, data + at);
        worker->runTurn();
        at += length;
    }
    kvIotSdk_freeApi(sdk);
    return 0;
}
