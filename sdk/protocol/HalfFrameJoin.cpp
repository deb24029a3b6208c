#include "sdk/protocol/HalfFrameJoin.h"

#include <algorithm>
#include <cstring>

namespace iotSdk {

size_t HalfFrameJoin::take(size_t length, const uint8_t* bytes, const uint8_t** joined) {
    if (length < 2) {
        return 0; // a half without its id
    }
    const size_t which = bytes[0] == kFirstMarker ? 0 : 1;
    const size_t position = which == 0 ? kFirstPosition : kSecondPosition;
    Part& part = parts[which];
    halfIds[which] = bytes[1];
    part.length = std::min(length - 2, kJoinedLength - position);
    part.content.fill(0);
    if (part.length > 0) {
        std::memcpy(part.content.data(), bytes + 2, part.length);
    }
    part.present = true;
    if (!parts[0].present || !parts[1].present || halfIds[0] != halfIds[1]) {
        return 0; // the other half of this id is awaited
    }
    // Both halves of one id: join them from this pair alone.
    joinedFrame.fill(0);
    std::memcpy(joinedFrame.data() + kFirstPosition, parts[0].content.data(), parts[0].length);
    std::memcpy(joinedFrame.data() + kSecondPosition, parts[1].content.data(), parts[1].length);
    const size_t joinedLength =
        std::max(kFirstPosition + parts[0].length, kSecondPosition + parts[1].length);
    parts[0] = Part{};
    parts[1] = Part{};
    *joined = joinedFrame.data();
    return joinedLength;
}

} // namespace iotSdk
