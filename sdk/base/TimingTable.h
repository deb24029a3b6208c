#pragma once

#include <cstdint>

namespace iotSdk {

// Exchange timings in milliseconds with their scale factors; zero until the worker's reset.
struct TimingTable {
    uint32_t scanWaitMs[2] = {0, 0};
    uint32_t scanWaitScale = 0;
    uint32_t scanFollowMs[2] = {0, 0};
    uint32_t scanFollowScale = 0;
    uint32_t receiveHoldMs = 0;
    uint32_t receiveHoldScale = 0;
    uint32_t sendHoldMs = 0;
    uint32_t sendHoldScale = 0;
    uint32_t pacingScale = 0;

    void setDefaults() {
        scanWaitMs[0] = 1500;
        scanWaitMs[1] = 1500;
        scanWaitScale = 1;
        scanFollowMs[0] = 250;
        scanFollowMs[1] = 250;
        scanFollowScale = 1;
        receiveHoldMs = 200;
        receiveHoldScale = 1;
        sendHoldMs = 20;
        sendHoldScale = 1;
        pacingScale = 1;
    }
};

} // namespace iotSdk
