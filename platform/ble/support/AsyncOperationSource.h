/*
 * Holds one result or one error behind a mutex and connects the thread that finishes the operation
 * with those that wait for it or continue it. Finishing and registering a continuation may come in
 * either order: each sets its flag under the lock and looks at the other's, so whichever comes
 * second posts the continuation, exactly once. Blocked callers share one condition variable,
 * notified when the operation ends and again when its continuation has returned.
 */
#pragma once

// Building blocks for implementations of the platform layer: an asynchronous operation that the
// implementation completes or fails; its continuation runs on the implementation's threads.

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/ble/AsyncOperation.h"
#include "platform/ble/support/PlatformThreads.h"

namespace iotBtWindows::ble::support {

template <typename T>
class AsyncOperationSource : public AsyncOperation<T>,
                             public std::enable_shared_from_this<AsyncOperationSource<T>> {
public:
    using typename AsyncOperation<T>::Continuation;

    explicit AsyncOperationSource(PlatformThreads& threads) : threads(threads) {}

    // Ends the operation with a result, or with an error; the first call counts.
    void complete(T value) { finish(std::move(value), nullptr); }
    void fail(const PlatformError& error) { finish(std::nullopt, std::make_exception_ptr(error)); }

    void then(Continuation next) override {
        bool run = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (hasContinuation) {
                // A second continuation is dropped silently; the first stays registered.
                return;
            }
            hasContinuation = true;
            continuation = std::move(next);
            // After complete(5) with no continuation yet, finish() posted nothing, so completed is
            // true here and this call must schedule.
            run = completed;
        }
        if (run) {
            schedule();
        }
    }

    T getResults() override {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return completed; });
        if (error) {
            std::rethrow_exception(error);
        }
        // Returns a copy, so the result can be read again; without an error, finish() has stored a
        // value.
        return *result;
    }

    void wait() override {
        std::unique_lock<std::mutex> lock(mutex);
        // With a continuation, its end counts too, so calling wait() from inside it would never
        // return.
        changed.wait(lock, [this] { return completed && (!hasContinuation || continuationDone); });
        if (hasContinuation) {
            // Only what the continuation let escape is thrown here; the operation's own error
            // reaches it through getResults().
            if (continuationError) {
                std::rethrow_exception(continuationError);
            }
        } else if (error) {
            std::rethrow_exception(error);
        }
    }

private:
    void finish(std::optional<T> value, std::exception_ptr failure) {
        bool run = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (completed) {
                return;
            }
            completed = true;
            result = std::move(value);
            error = failure;
            run = hasContinuation;
        }
        changed.notify_all();
        if (run) {
            schedule();
        }
    }

    void schedule() {
        // Needs a shared_ptr owner, as makeOperation gives; the posted job then keeps the
        // operation alive.
        auto self = this->shared_from_this();
        threads.post([self] { self->runContinuation(); });
    }

    void runContinuation() {
        std::exception_ptr escaped;
        try {
            // Runs without the lock, because getResults() takes the same mutex.
            continuation(*this);
        } catch (...) {
            escaped = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            continuationDone = true;
            continuationError = escaped;
            // Frees whatever the continuation captured, which may include this operation.
            continuation = nullptr;
        }
        changed.notify_all();
    }

    PlatformThreads& threads;
    std::mutex mutex;
    std::condition_variable changed;
    bool completed = false;
    bool hasContinuation = false;
    bool continuationDone = false;
    std::optional<T> result;
    std::exception_ptr error;
    std::exception_ptr continuationError;
    Continuation continuation;
};

// A new operation of the implementation's threads.
template <typename T>
std::shared_ptr<AsyncOperationSource<T>> makeOperation(PlatformThreads& threads) {
    return std::make_shared<AsyncOperationSource<T>>(threads);
}

// An operation that completes at once, with its continuation still on the threads.
template <typename T>
std::shared_ptr<AsyncOperationSource<T>> completedOperation(PlatformThreads& threads, T value) {
    auto operation = makeOperation<T>(threads);
    operation->complete(std::move(value));
    return operation;
}

} // namespace iotBtWindows::ble::support
