#include "sdk/transport/ExchangeState.h"

namespace iotSdk {

void ExchangeState::awaitAnswer(TimePoint now, Duration hold, SdkFlashUnit* awaited,
                                int64_t awaitedCommand) {
    unit = awaited;
    command = awaitedCommand;
    last = now;
    closed = 0;
    length = hold;
}

void ExchangeState::beginUnanswered(TimePoint now, Duration hold, int64_t awaitedCommand) {
    unit = nullptr;
    command = awaitedCommand;
    last = now;
    closed = 1;
    length = hold;
}

void ExchangeState::holdFrom(TimePoint now, Duration hold) {
    last = now;
    closed = 1;
    length = hold;
}

void ExchangeState::extendTo(TimePoint now, Duration hold) {
    if (now + hold > deadline()) {
        last = now;
        length = hold;
    }
}

} // namespace iotSdk
