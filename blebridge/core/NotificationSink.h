#pragma once

#include <cstddef>
#include <cstdint>

namespace iotBtWindows {

// Where the bridges' GATT notifications leave for the host: the delegates reach the
// forwarder (OpThreadRxTx) through this, so the GATT state needs nothing of the tasks.
class NotificationSink {
public:
    virtual ~NotificationSink() = default;
    // The bytes of one notification to the host's decode callback, which copies them.
    virtual int32_t decode(size_t length, const uint8_t* bytes) = 0;
};

} // namespace iotBtWindows
