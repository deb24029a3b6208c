#include "sdk/api/SdkBleHostCallbacks.h"

#include <cstdint>

#include "korvane/kvIotSdk.h"

namespace iotSdk {

namespace {

uint64_t handleOf(void* hostContext) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hostContext));
}

int32_t decode(void* hostContext, size_t length, const uint8_t* bytes) {
    return kvIotSdk_decode(handleOf(hostContext), length, bytes);
}

template <int32_t (*Export)(uint64_t, int32_t, int32_t, int64_t, int64_t, int64_t, int64_t)>
int32_t forwardTask(void* hostContext, int32_t type, int32_t subtype, int64_t a, int64_t b,
                    int64_t c, int64_t d) {
    return Export(handleOf(hostContext), type, subtype, a, b, c, d);
}

} // namespace

SdkBleLibrary::Callbacks SdkBleHostCallbacks::callbacks() {
    SdkBleLibrary::Callbacks table;
    table.decode = &decode;
    table.enqueueCoreTask = &forwardTask<&kvIotSdk_enqueueCoreTask>;
    table.enqueueRxTxTask = &forwardTask<&kvIotSdk_enqueueRxTxTask>;
    table.enqueueUiTask = &forwardTask<&kvIotSdk_enqueueUiTask>;
    table.executeCoreTask = &forwardTask<&kvIotSdk_executeCoreTask>;
    table.executeRxTxTask = &forwardTask<&kvIotSdk_executeRxTxTask>;
    table.executeUiTask = &forwardTask<&kvIotSdk_executeUiTask>;
    return table;
}

} // namespace iotSdk
