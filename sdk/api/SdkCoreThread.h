#pragma once

namespace iotSdk {

struct SdkContext;

// Holds only the context; it has no operation.
class SdkCoreThread {
public:
    explicit SdkCoreThread(SdkContext* context) : context(context) {}

    SdkContext* context;
};

} // namespace iotSdk
