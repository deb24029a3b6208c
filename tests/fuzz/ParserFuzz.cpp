// Fuzz target of the answer parser: arbitrary bytes from a bridge, handed to the SDK through
// kvIotSdk_decode and parsed by the worker's receive step, on an instance that knows the
// products of a small studio so that scan answers make units and later reports reach them.
//
// Input: byte 0 picks the active link (bit 0: 0 USB, 1 BLE); then frames, each a length byte
// followed by that many bytes (the last frame takes what is left).
#include <cstddef>
#include <cstdint>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/SdkContext.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "tests/fuzz/FuzzSdk.h"

namespace {

// Units of every radio kind and of several families.
uint64_t makeSdk() {
    return fuzzSdk::makeSdk(
        {{50, 0, 0}, {51, 1, 0}, {52, 2, 0}, {53, 0, 4}, {54, 0, 5}, {55, 0, 2}, {60, 0, 3}});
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
    for (uint8_t item = 0; item < fuzzSdk::kItemCount; ++item) {
        module->itemByCode[fuzzSdk::codeOf(item)] = item;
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
