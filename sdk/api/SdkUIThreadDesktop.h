#pragma once

#include <cstdint>

#include "sdk/base/SdkUIThread.h"

namespace iotSdk {

// The Java host's message channel: calls the host object's appEnqueueUiTask on the posting
// thread, attaching that thread to the VM for the call when it is not attached yet.
class SdkUIThreadDesktop : public SdkUIThread {
public:
    explicit SdkUIThreadDesktop(SdkContext* context) : SdkUIThread(context) {}
    ~SdkUIThreadDesktop() override = default;

    void post(int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d) override;

    // Messages whose a value is this item id (the radio status) are not delivered.
    static constexpr int64_t kDroppedItem = 12;
};

} // namespace iotSdk
