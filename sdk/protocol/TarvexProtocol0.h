#pragma once

namespace iotSdk {

struct SdkContext;

// Radio-id allocator of first-generation units.
class TarvexProtocol0 {
public:
    explicit TarvexProtocol0(SdkContext* context) : context(context) {}

    SdkContext* context;
};

} // namespace iotSdk
