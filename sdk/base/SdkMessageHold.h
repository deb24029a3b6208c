#pragma once

#include <cstdint>

namespace iotSdk {

struct SdkContext;

// Keeps host code out of the SDK's locks. While a thread holds a lock of the SDK's (the
// worker's turn), the messages it posts are held back; when it
// lets go of its last one, they are delivered in the order they were posted, on that thread.
// A host callback that calls into the SDK while held messages are delivered gets its own
// messages queued behind them, so the order stays the order of posting.
class SdkMessageHold {
public:
    // A scope in which the calling thread holds one SDK lock.
    SdkMessageHold() { enter(); }
    ~SdkMessageHold() { leave(); }
    SdkMessageHold(const SdkMessageHold&) = delete;
    SdkMessageHold& operator=(const SdkMessageHold&) = delete;

    // The calling thread takes one lock, or lets go of one; letting go of the last one
    // delivers what was held.
    static void enter();
    static void leave();

    // True when the calling thread holds exactly one lock and is not delivering held
    // messages: letting go of that lock would deliver what it holds.
    static bool holdsOne();
    // True when the calling thread has messages held back.
    static bool hasHeld();

    // Keeps the message for later when the calling thread holds a lock (or is delivering held
    // messages); true then, false when the caller may deliver it at once.
    static bool holdBack(SdkContext* context, int32_t type, int32_t subtype, int64_t a, int64_t b,
                         int64_t c, int64_t d);
};

} // namespace iotSdk
