#pragma once

// Building blocks for implementations of the platform layer: the registrations of one event.

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ble/BleTypes.h"

namespace iotBtWindows::ble::support {

template <typename Handler>
class EventSource {
public:
    EventToken add(Handler handler) {
        std::lock_guard<std::mutex> lock(mutex);
        const EventToken token{++lastToken};
        handlers.emplace_back(token, std::move(handler));
        return token;
    }

    void remove(EventToken token) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = handlers.begin(); it != handlers.end(); ++it) {
            if (it->first == token) {
                handlers.erase(it);
                return;
            }
        }
    }

    bool empty() const {
        std::lock_guard<std::mutex> lock(mutex);
        return handlers.empty();
    }

    // Calls every handler registered now, outside the lock; an error a handler throws is
    // dropped, as the platform drops it.
    template <typename... Args>
    void raise(Args&&... args) const {
        std::vector<std::pair<EventToken, Handler>> current;
        {
            std::lock_guard<std::mutex> lock(mutex);
            current = handlers;
        }
        for (auto& [token, handler] : current) {
            try {
                handler(args...);
            } catch (...) {
            }
        }
    }

private:
    mutable std::mutex mutex;
    std::vector<std::pair<EventToken, Handler>> handlers;
    int64_t lastToken = 0;
};

} // namespace iotBtWindows::ble::support
