#pragma once

#include <cstdint>

namespace iotSdk {

struct SdkContext;
class SdkTarvexModule;
class SdkUIThread;

// Builds and releases SDK instances. The host bindings run their own steps in between: the
// Java binding stores the VM and the callback ids after begin and gives a UI channel to finish.
class SdkFactory {
public:
    using UiChannelMaker = SdkUIThread* (*)(SdkContext* context);

    // Context, tools, logger, flags and platform.
    static SdkContext* begin();
    // Module, worker, visitors and (when given) the UI channel; returns the SDK handle object.
    static SdkTarvexModule* finish(SdkContext* context, UiChannelMaker makeUiChannel);
    // Stops the worker (waiting for its loop to end) and then frees everything the instance
    // made. No export call enters the instance once this begins, and the ones already inside
    // are waited for first. Does nothing when the instance's release has begun already.
    static void release(SdkContext* context);
    // The same for the instance of an SDK handle; nothing for any other handle, or when the
    // instance's release has begun already (a second or simultaneous free).
    static void releaseHandle(uint64_t handle);

private:
    static void releaseRetired(SdkContext* context);
};

} // namespace iotSdk
