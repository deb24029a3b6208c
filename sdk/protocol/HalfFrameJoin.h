#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "wire/BlePackets.h"

namespace iotSdk {

// Joins the two halves of a BLE unit report. A half is its marker (0x1F first, 0x20 second),
// the id of its pair and its content; the first half's content lands in the joined frame from
// position 1, the second half's from position 19, both cut at position 28, and position 0 stays
// 0. A half waits until the other half of the same id has come; a joined pair is taken whole,
// so a later pair starts from nothing.
class HalfFrameJoin {
public:
    static constexpr uint8_t kFirstMarker = BlePackets::kAnswerFirstHalf;
    static constexpr uint8_t kSecondMarker = BlePackets::kAnswerSecondHalf;
    static constexpr size_t kJoinedLength = 29;

    static bool isHalf(uint8_t marker) { return marker == kFirstMarker || marker == kSecondMarker; }

    // Takes one half (a frame whose byte 0 is a marker). When it completes a pair, returns the
    // joined frame's length and sets *joined to it (valid until the next call); else returns 0.
    // A half without its id changes nothing.
    size_t take(size_t length, const uint8_t* bytes, const uint8_t** joined);

    // The id of the last first half (entry 0) and of the last second half (entry 1).
    const std::array<uint8_t, 2>& ids() const { return halfIds; }
    // The last joined frame.
    const std::array<uint8_t, kJoinedLength>& frame() const { return joinedFrame; }

private:
    static constexpr size_t kFirstPosition = 1;
    static constexpr size_t kSecondPosition = 19;

    // One half waiting for its partner: its content, as far as it reaches into the frame.
    struct Part {
        std::array<uint8_t, kJoinedLength - kFirstPosition> content{};
        size_t length = 0;
        bool present = false;
    };

    std::array<Part, 2> parts{};
    std::array<uint8_t, 2> halfIds{};
    std::array<uint8_t, kJoinedLength> joinedFrame{};
};

} // namespace iotSdk
