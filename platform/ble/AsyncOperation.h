#pragma once

#include <functional>
#include <memory>

#include "platform/ble/BleTypes.h"

namespace iotBtWindows::ble {

// One asynchronous platform operation with a result of type T, made by the layer.
//
// The operation completes on a thread of the layer. A continuation set with then() runs once,
// on a thread of the layer (never on the thread that called then()), after the operation has
// completed; inside it getResults() returns at once. wait() blocks the calling thread until the
// operation has completed and the continuation, when one is set, has returned. A continuation
// may itself start and wait for further operations: the layer never runs two continuations
// that wait on each other on one thread.
template <typename T>
class AsyncOperation {
public:
    using Continuation = std::function<void(AsyncOperation<T>& operation)>;

    virtual ~AsyncOperation() = default;

    // Sets the continuation; at most one per operation, before or after completion.
    virtual void then(Continuation continuation) = 0;
    // The result; blocks until the operation has completed. Throws PlatformError when the
    // operation failed.
    virtual T getResults() = 0;
    // Blocks until the operation has completed and its continuation (if any) has returned.
    // Throws PlatformError when the continuation let an error escape or, without a
    // continuation, when the operation failed.
    virtual void wait() = 0;
};

template <typename T>
using AsyncOperationPtr = std::shared_ptr<AsyncOperation<T>>;

} // namespace iotBtWindows::ble
