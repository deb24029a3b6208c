#pragma once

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
    // made.
    static void release(SdkContext* context);
};

} // namespace iotSdk
