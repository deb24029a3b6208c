#include "sdk/base/SdkMessageHold.h"

#include <deque>

#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkUIThread.h"

namespace iotSdk {

namespace {

struct HeldMessage {
    SdkContext* context;
    int32_t type, subtype;
    int64_t a, b, c, d;
};

struct ThreadHold {
    uint32_t depth = 0;
    bool delivering = false;
    std::deque<HeldMessage> messages;
};

thread_local ThreadHold threadHold;

void deliverHeld(ThreadHold& hold) {
    struct Delivering {
        ThreadHold& hold;
        explicit Delivering(ThreadHold& h) : hold(h) { hold.delivering = true; }
        ~Delivering() { hold.delivering = false; }
    } delivering(hold);
    while (!hold.messages.empty()) {
        const HeldMessage m = hold.messages.front();
        hold.messages.pop_front();
        if (m.context != nullptr && m.context->uiThread != nullptr) {
            m.context->uiThread->post(m.type, m.subtype, m.a, m.b, m.c, m.d);
        }
    }
}

} // namespace

void SdkMessageHold::enter() { ++threadHold.depth; }

void SdkMessageHold::leave() {
    ThreadHold& hold = threadHold;
    if (hold.depth == 0 || --hold.depth != 0 || hold.delivering || hold.messages.empty()) {
        return;
    }
    deliverHeld(hold);
}

bool SdkMessageHold::holdsOne() {
    const ThreadHold& hold = threadHold;
    return hold.depth == 1 && !hold.delivering;
}

bool SdkMessageHold::hasHeld() { return !threadHold.messages.empty(); }

bool SdkMessageHold::holdBack(SdkContext* context, int32_t type, int32_t subtype, int64_t a,
                              int64_t b, int64_t c, int64_t d) {
    ThreadHold& hold = threadHold;
    if (hold.depth == 0 && !hold.delivering) {
        return false;
    }
    hold.messages.push_back({context, type, subtype, a, b, c, d});
    return true;
}

} // namespace iotSdk
