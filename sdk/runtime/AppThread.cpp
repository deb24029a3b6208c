#include "sdk/runtime/AppThread.h"

#include <chrono>

namespace iotSdk {

AppThread::~AppThread() { waitFinished(); }

void AppThread::start() {
    // Two hosts may start at once: only the caller that flips started makes the thread.
    uint8_t notStarted = 0;
    if (!started.compare_exchange_strong(notStarted, 1)) {
        return;
    }
    thread = new std::thread(&AppThread::threadMain, this);
}

void AppThread::threadMain(AppThread* self) {
    self->run();
    self->finished.store(1);
}

void AppThread::waitFinished() {
    keepRunning.store(0);
    if (thread == nullptr) {
        return;
    }
    if (thread->get_id() == std::this_thread::get_id()) {
        // Asked from inside the loop itself: the loop ends at its next turn.
        return;
    }
    while (finished.load() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    thread->join();
    delete thread;
    thread = nullptr;
}

} // namespace iotSdk
