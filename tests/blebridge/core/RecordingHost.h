#pragma once

// A host for a BLE bridge library as built, playing the core SDK: it records every task and
// decode the library sends, from any thread, and answers Insert 3 (bridge registered) as the
// core SDK does, with a record of its own told to the library nested (SetHostId).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tests/blebridge/core/BridgeExports.h"
#include "tests/blebridge/core/HostCallLog.h"

namespace bleTestSupport {

struct RecordingHost : HostCallLog {
    const BridgeExports* lib = nullptr;
    void* api = nullptr;
    int64_t nextRecord = 0x7000;

    size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls.size();
    }
    // Queued tasks of the kind so far.
    int count(int32_t type, int32_t subtype) {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const HostCall& t) {
            return t.type == type && t.subtype == subtype && t.kind == HostCall::Enqueue;
        }));
    }
    // Waits (bounded) until n queued tasks of the kind have arrived; the n-th.
    bool waitFor(int32_t type, int32_t subtype, int n = 1, HostCall* found = nullptr) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] {
            int seen = 0;
            for (const HostCall& t : calls) {
                if (t.kind == HostCall::Enqueue && t.type == type && t.subtype == subtype &&
                    ++seen == n) {
                    if (found != nullptr) {
                        *found = t;
                    }
                    return true;
                }
            }
            return false;
        });
    }
    // The bytes of every decode so far, in order.
    std::vector<Bytes> decoded() {
        std::vector<Bytes> out;
        for (const HostCall& t : snapshot()) {
            if (t.kind == HostCall::Decode) {
                out.push_back(t.bytes);
            }
        }
        return out;
    }

    // The callbacks to give the library's factory (with this host as its context).
    static int32_t enqueue(void* host, int32_t type, int32_t subtype, int64_t a, int64_t, int64_t c,
                           int64_t) {
        static_cast<RecordingHost*>(host)->add(
            HostCall{HostCall::Enqueue, type, subtype, a, 0, c, 0, {}, {}});
        return 0;
    }
    static int32_t execute(void* host, int32_t type, int32_t subtype, int64_t a, int64_t, int64_t c,
                           int64_t) {
        auto* self = static_cast<RecordingHost*>(host);
        self->add(HostCall{HostCall::Execute, type, subtype, a, 0, c, 0, {}, {}});
        if (type == 6 && subtype == 3) {
            int64_t id = 0;
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                id = self->nextRecord++;
            }
            self->lib->executeRxTxTask(self->api, 6, 4, reinterpret_cast<void*>(id), 0,
                                       reinterpret_cast<void*>(a));
        }
        return 0;
    }
    static int32_t decode(void* host, size_t length, const uint8_t* bytes) {
        static_cast<RecordingHost*>(host)->add(
            HostCall{HostCall::Decode, 0, 0, 0, 0, 0, 0, Bytes(bytes, bytes + length), {}});
        return 0;
    }
    static int32_t unused(void*, int32_t, int32_t, int64_t, int64_t, int64_t, int64_t) { return 0; }

    // A new library instance with this host's callbacks.
    void* create() {
        api = lib->factoryApi(this, decode, unused, enqueue, unused, unused, execute, unused);
        return api;
    }
};

} // namespace bleTestSupport
