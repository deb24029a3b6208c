#pragma once

// Building blocks for implementations of the platform layer (header-only; the bridge libraries
// never include them): the layer's own threads.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace iotBtWindows::ble::support {

// Runs jobs on threads of its own. A job never waits behind another: when every thread is busy
// (for example a continuation waiting for a nested operation) a new thread is started. Threads
// stay until the object is destroyed, which waits for the jobs that run.
class PlatformThreads {
public:
    PlatformThreads() = default;
    PlatformThreads(const PlatformThreads&) = delete;
    PlatformThreads& operator=(const PlatformThreads&) = delete;

    ~PlatformThreads() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

    void post(std::function<void()> job) {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(std::move(job));
        if (idle < jobs.size()) {
            threads.emplace_back([this] { run(); });
        } else {
            wake.notify_one();
        }
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            ++idle;
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            --idle;
            if (jobs.empty()) {
                return; // stopping
            }
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> threads;
    size_t idle = 0;
    bool stopping = false;
};

// Runs the job on one of the threads and returns when it has run.
inline void runAndWait(PlatformThreads& threads, const std::function<void()>& job) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    threads.post([&] {
        job();
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        done.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return finished; });
}

} // namespace iotBtWindows::ble::support
