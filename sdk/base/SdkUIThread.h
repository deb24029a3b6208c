#pragma once

#include <cstdint>

namespace iotSdk {

struct SdkContext;
class Task;

// The channel that carries every message from the SDK to its host, on the posting thread.
class SdkUIThread {
public:
    explicit SdkUIThread(SdkContext* context) : context(context) {}
    virtual ~SdkUIThread() = default;

    virtual void post(int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c,
                      int64_t d) = 0;
    // Posts the task's six values; the task stays with the caller.
    virtual void postTask(Task* task);

    SdkContext* context;
};

// Posts through the context's channel; does nothing when the instance has none (C binding).
// A thread that holds one of the SDK's locks posts later, when it lets go (SdkMessageHold).
void postToHost(SdkContext* context, int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c,
                int64_t d);
void postTaskToHost(SdkContext* context, Task* task);

} // namespace iotSdk
