#include "sdk/runtime/TurnLock.h"

#include "sdk/base/SdkMessageHold.h"

namespace iotSdk {

void TurnLock::lock() {
    SdkMessageHold::enter();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(mutex);
    if (owner == self) {
        ++depth;
        return;
    }
    const uint64_t ticket = nextTicket++;
    if (serving != ticket) {
        ++waiting;
        released.wait(guard, [&] { return serving == ticket; });
        --waiting;
    }
    owner = self;
    depth = 1;
}

void TurnLock::unlock() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (owner != std::this_thread::get_id()) {
            return;
        }
        if (--depth == 0) {
            owner = std::thread::id();
            ++serving;
            if (waiting != 0) {
                released.notify_all();
            }
        }
    }
    // Outside the lock: the messages of the turn go to the host now.
    SdkMessageHold::leave();
}

void TurnLock::stepOut() {
    if (!SdkMessageHold::holdsOne()) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (owner != std::this_thread::get_id() || depth != 1) {
            return;
        }
        if (waiting == 0 && !SdkMessageHold::hasHeld()) {
            return; // nobody to let in, nothing to deliver
        }
    }
    unlock();
    lock();
}

} // namespace iotSdk
