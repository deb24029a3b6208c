#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wire/BridgeCommand.h"

namespace iotSdk {

// The bridge's own answers, each opened by the code of the command it answers. The identity
// answer carries four bytes, the ones options 48-51 read in that order: on USB behind two zero
// bytes, last byte first (bytes 6 down to 3); on BLE right behind the code (bytes 1 to 4). The
// status answer carries its byte at position 1 on both links.
struct BridgeAnswers {
    static constexpr size_t kIdentityBytes = 4;
    static constexpr size_t kStatusAt = 1;

    // The length of an identity answer on the link (0 USB, any other value BLE).
    static constexpr size_t identityLength(int32_t link) { return link != 0 ? 5 : 7; }
    // Where identity byte k (0-3) stands in the answer on the link.
    static constexpr size_t identityAt(int32_t link, size_t k) { return link != 0 ? 1 + k : 6 - k; }

    // The identity answer of a bridge on the link.
    static std::vector<uint8_t> identityAnswer(
        int32_t link, const std::array<uint8_t, kIdentityBytes>& identity) {
        std::vector<uint8_t> answer(identityLength(link), 0);
        answer[0] = bridgeCommandCode(link, BridgeCommand::Identity);
        for (size_t k = 0; k < kIdentityBytes; ++k) {
            answer[identityAt(link, k)] = identity[k];
        }
        return answer;
    }
};

} // namespace iotSdk
