#pragma once

// What a BLE bridge library sent to its host through the callbacks, recorded from any of the
// library's threads.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace bleTestSupport {

using Bytes = std::vector<uint8_t>;

// One task or decode the library sent to its host.
struct HostCall {
    enum Kind { Enqueue, Execute, Decode } kind = Enqueue;
    int32_t type = 0;
    int32_t subtype = 0;
    int64_t a = 0;
    int64_t b = 0;
    int64_t c = 0;
    int64_t d = 0;
    Bytes bytes;
    // The thread the library called from.
    std::thread::id thread;
};

struct HostCallLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<HostCall> calls;

    void add(HostCall call) {
        std::lock_guard<std::mutex> lock(mutex);
        call.thread = std::this_thread::get_id();
        calls.push_back(std::move(call));
        changed.notify_all();
    }
    std::vector<HostCall> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
    }
};

} // namespace bleTestSupport
