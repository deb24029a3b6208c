#pragma once

// Building blocks for implementations of the platform layer: jobs of one source (the events of a
// watcher, the notifications of a characteristic) run on the layer's threads one at a time, in
// the order posted; jobs of different sources may run at the same time.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/ble/support/PlatformThreads.h"

namespace iotBtWindows::ble::support {

class SerialJobs : public std::enable_shared_from_this<SerialJobs> {
public:
    explicit SerialJobs(PlatformThreads& threads) : threads(threads) {}

    void post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(std::move(job));
            if (draining) {
                return;
            }
            draining = true;
        }
        auto self = shared_from_this();
        threads.post([self] { self->drain(); });
    }

private:
    void drain() {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (jobs.empty()) {
                    draining = false;
                    return;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            try {
                job();
            } catch (...) {
                // An event handler's error stays on its thread, as the platform drops it.
            }
        }
    }

    PlatformThreads& threads;
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    bool draining = false;
};

} // namespace iotBtWindows::ble::support
