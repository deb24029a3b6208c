#include "blebridge/core/OpThreadRxTx.h"

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BridgeDevice.h"
#include "blebridge/core/OpTask.h"

namespace iotBtWindows {

namespace {

// The task as the host's callbacks take it: the owner travels as the host's own record of it.
int32_t send(BleContext* context, BleTaskCallback callback, const OpTask& task) {
    if (callback == nullptr || context->released.load()) {
        return 0;
    }
    const int64_t owner = task.owner != nullptr ? task.owner->hostId.load() : 0;
    return callback(context->hostContext, task.kind, task.code,
                    static_cast<int64_t>(reinterpret_cast<intptr_t>(task.data)),
                    static_cast<int64_t>(task.value), owner, 0);
}

} // namespace

int32_t OpThreadRxTx::decode(size_t length, const uint8_t* bytes) {
    if (context->decode == nullptr || context->released.load()) {
        return 0;
    }
    return context->decode(context->hostContext, length, bytes);
}

int32_t OpThreadRxTx::enqueue(const OpTask& task) {
    return send(context, context->enqueueRxTxTask, task);
}

int32_t OpThreadRxTx::execute(const OpTask& task) {
    return send(context, context->executeRxTxTask, task);
}

} // namespace iotBtWindows
