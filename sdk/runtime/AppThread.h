#pragma once

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace iotSdk {

// A small thread wrapper: start runs run() on a new thread; stop ends the loop at its next turn.
class AppThread {
public:
    AppThread() = default;
    virtual ~AppThread();

    AppThread(const AppThread&) = delete;
    AppThread& operator=(const AppThread&) = delete;

    virtual void stop() { keepRunning.store(0); }
    virtual void run() = 0;

    void start();
    // Stops the loop and waits until run() has returned, then joins the thread.
    // Does nothing for a thread that was never started.
    void waitFinished();

    std::thread* thread = nullptr;
    std::atomic<uint8_t> started{0};
    std::atomic<uint8_t> keepRunning{1};
    std::atomic<uint8_t> finished{0};
    // The thread's JNI environment when the platform attached it to a Java VM.
    std::atomic<JNIEnv*> env{nullptr};

private:
    static void threadMain(AppThread* self);
};

} // namespace iotSdk
