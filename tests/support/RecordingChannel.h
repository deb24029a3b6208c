#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

#include "sdk/base/SdkUIThread.h"

namespace iotSdk::testSupport {

// One message to the host: (type, subtype, a, b, c, d).
struct HostMessage {
    int32_t type;
    int32_t subtype;
    int64_t a, b, c, d;
    bool operator==(const HostMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const HostMessage& m) {
    return out << "(" << m.type << ", " << m.subtype << ", " << m.a << ", " << m.b << ", " << m.c
               << ", " << m.d << ")";
}

// A UI channel that keeps every message it is given. Posts may come from the worker and from
// host threads at once; read `messages` directly only while no worker runs, else use taken().
class RecordingChannel : public SdkUIThread {
public:
    using SdkUIThread::SdkUIThread;

    void post(int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d) override {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back({type, subtype, a, b, c, d});
    }

    // The messages so far; the record starts empty again.
    std::vector<HostMessage> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<HostMessage> out;
        out.swap(messages);
        return out;
    }

    // The messages of one type and subtype so far; the record stays as it is.
    std::vector<HostMessage> of(int32_t type, int32_t subtype) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<HostMessage> out;
        for (const HostMessage& m : messages) {
            if (m.type == type && m.subtype == subtype) {
                out.push_back(m);
            }
        }
        return out;
    }

    std::mutex mutex;
    std::vector<HostMessage> messages;
};

inline SdkUIThread* makeRecordingChannel(SdkContext* context) {
    return new RecordingChannel(context);
}

} // namespace iotSdk::testSupport
