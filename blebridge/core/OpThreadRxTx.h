#pragma once

#include <cstddef>
#include <cstdint>

#include "blebridge/core/NotificationSink.h"

namespace iotBtWindows {

struct BleContext;
class OpTask;

// Where every task and every received byte leaves the library for the host's callbacks, until
// the host releases the instance. It has no thread of its own: decode and enqueue are called
// from any thread (the host's callbacks only copy and queue), execute only from the handlers on
// the host's worker thread.
class OpThreadRxTx : public NotificationSink {
public:
    explicit OpThreadRxTx(BleContext* context) : context(context) {}
    ~OpThreadRxTx() override = default;

    // The bytes of one notification to the host's decode callback.
    int32_t decode(size_t length, const uint8_t* bytes) override;
    // The task to the host's queue.
    int32_t enqueue(const OpTask& task);
    // The task run by the host at once, on the calling thread.
    int32_t execute(const OpTask& task);

    BleContext* context;
};

} // namespace iotBtWindows
