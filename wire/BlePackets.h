#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "wire/BridgeCommand.h"
#include "wire/BridgeDirection.h"

namespace iotSdk {

// The BLE link's GATT packets. A radio-transmit frame of kSplitFrom bytes or more goes as two
// packets of kPacketSize bytes that share a sequence byte: the first is 0x21, the sequence,
// 0xAA, the radio's direction code (BridgeDirection::radioCode of frame byte 1) and frame bytes
// 2-17; the second is 0x22, the sequence and frame bytes 18-35, zero-padded. Any other frame
// goes as one packet, unchanged; after a frame that expects an answer the host writes the poll
// command (bleCommandCode(BridgeCommand::Poll)) alone. The bridge hands a unit's answer back in
// two notifications, marked 0x1F and 0x20, each with the id of their pair at byte 1.
struct BlePackets {
    static constexpr size_t kPacketSize = 20;
    static constexpr size_t kSplitFrom = 20;
    static constexpr uint8_t kFirstMark = 0x21;
    static constexpr uint8_t kSecondMark = 0x22;
    static constexpr uint8_t kRadioMark = 0xAA;
    // Where the parts of the two packets sit.
    static constexpr size_t kSequenceAt = 1;
    static constexpr size_t kRadioMarkAt = 2;
    static constexpr size_t kDirectionAt = 3;
    static constexpr size_t kFirstFrameAt = 4;
    static constexpr size_t kSecondFrameAt = 2;
    // Frame bytes the first packet carries (2-17) and the second (18 on).
    static constexpr size_t kFirstPayload = kPacketSize - kFirstFrameAt;
    static constexpr size_t kSecondPayload = kPacketSize - kSecondFrameAt;
    // The longest frame two packets carry.
    static constexpr size_t kSplitCapacity = 2 + kFirstPayload + kSecondPayload;

    static constexpr uint8_t kAnswerFirstHalf = 0x1F;
    static constexpr uint8_t kAnswerSecondHalf = 0x20;

    using Packet = std::array<uint8_t, kPacketSize>;

    // Whether the frame goes as two packets.
    static constexpr bool isSplit(size_t length, const uint8_t* frame) {
        return length >= kSplitFrom && frame[0] == bleCommandCode(BridgeCommand::RadioTransmit);
    }

    // The two packets of a frame for which isSplit holds; bytes beyond kSplitCapacity are left.
    static void split(const uint8_t* frame, size_t length, uint8_t sequence, Packet* first,
                      Packet* second) {
        first->fill(0);
        (*first)[0] = kFirstMark;
        (*first)[kSequenceAt] = sequence;
        (*first)[kRadioMarkAt] = kRadioMark;
        (*first)[kDirectionAt] = BridgeDirection::radioCode(frame[1]);
        std::copy_n(frame + 2, kFirstPayload, first->begin() + kFirstFrameAt);
        second->fill(0);
        (*second)[0] = kSecondMark;
        (*second)[kSequenceAt] = sequence;
        const size_t rest = std::min(length, kSplitCapacity) - 2 - kFirstPayload;
        std::copy_n(frame + 2 + kFirstPayload, rest, second->begin() + kSecondFrameAt);
    }
};

} // namespace iotSdk
